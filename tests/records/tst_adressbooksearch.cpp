/*
 * Tests the address book lookups against vCards placed by ContactsFixture: phone lookups under
 * different prefix settings, batch and name searches, display name formats, number standardizing,
 * the phonebook XML export, and the me card, groups and pictures. Each test builds its own
 * fixture, and several end by clearing the shared address book to check the empty answers.
 */
#include "ContactsFixture.h"
#include "adressbooksearch.h"

#include <QTest>

using namespace quorvel;

namespace {
// Prefix list in the order the rows use it: international prefix, country code, national prefix
// and area code; the "no area code" rows leave the last one empty.
const QStringList berlin{QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30")};

// Builds a name format from key and position pairs.
ContactNameFormat fmt(std::initializer_list<std::pair<const char *, int>> parts)
{
    ContactNameFormat f;
    for (const auto &[key, pos] : parts)
        f.insert(QString::fromLatin1(key), pos);
    return f;
}
} // namespace

class TestAdressbookSearch : public QObject
{
    Q_OBJECT

private slots:
    void lookupByNumber_data()
    {
        QTest::addColumn<QString>("stored");   // as typed in the address book
        QTest::addColumn<QString>("searched"); // as the router stores it
        QTest::addColumn<QStringList>("prefixis");
        QTest::addColumn<bool>("found");
        const QString s = QStringLiteral("1234567");
        for (const QString &typed : {QStringLiteral("+49 30 1234567"), QStringLiteral("0049301234567"),
                                     QStringLiteral("030 1234567"), QStringLiteral("1234567"),
                                     QStringLiteral("0049 (30) 1234567"), QStringLiteral("030/1234567"),
                                     QStringLiteral("30 1234567"), QStringLiteral("(030) 123-45.67")}) {
            // Every way of typing the Berlin number must match the bare local number the router
            // stores.
            QTest::addRow("local %s", qPrintable(typed)) << typed << s << berlin << true;
        }
        for (const QString &typed : {QStringLiteral("+49 30 1234567"), QStringLiteral("0049301234567"),
                                     QStringLiteral("030 1234567"), QStringLiteral("0049 (30) 1234567"),
                                     QStringLiteral("030/1234567")}) {
            // The same typed forms, including ones with the country code, must also match the
            // national form with the area code.
            QTest::addRow("national %s", qPrintable(typed)) << typed << QStringLiteral("0301234567") << berlin << true;
        }
        // A card without its area code cannot be told apart from one elsewhere.
        QTest::newRow("national vs local card") << s << QStringLiteral("0301234567") << berlin << false;
        // A local number must not match a card in another area.
        QTest::newRow("other area") << QStringLiteral("040 1234567") << s << berlin << false;
        QTest::newRow("other country") << QStringLiteral("+43 30 1234567") << QStringLiteral("0301234567") << berlin << false;
        // A mobile number matches across the plus and national forms without any area code.
        QTest::newRow("mobile") << QStringLiteral("+49 171 555") << QStringLiteral("0171555") << berlin << true;

        // An empty prefix strips nothing.
        const QStringList none{QString(), QString(), QString(), QString()};
        // With all prefixes empty, matching needs the same digits after cleaning; the plus is
        // kept.
        QTest::newRow("empty: same text") << QStringLiteral("030 1234567") << QStringLiteral("0301234567") << none << true;
        QTest::newRow("empty: no area stripped") << QStringLiteral("030 1234567") << s << none << false;
        QTest::newRow("empty: no plus") << QStringLiteral("+49 30 1234567") << QStringLiteral("0301234567") << none << false;
        QTest::newRow("empty: plus kept") << QStringLiteral("+49 30 1234567") << QStringLiteral("+49301234567") << none << true;
        const QStringList noArea{QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QString()};
        QTest::newRow("no area code") << QStringLiteral("030 1234567") << s << noArea << false;
        // With no area code, the country code still gives way to the national prefix, but a local
        // search finds nothing.
        QTest::newRow("no area code, national") << QStringLiteral("+49 30 1234567") << QStringLiteral("0301234567") << noArea << true;
    }

    void lookupByNumber()
    {
        QFETCH(QString, stored);
        QFETCH(QString, searched);
        QFETCH(QStringList, prefixis);
        QFETCH(bool, found);
        ContactsFixture f;
        f.addCard(QStringLiteral("a.vcf"), QStringLiteral("other"), QStringLiteral("Otto"), QStringLiteral("Nix"), {},
                  {QStringLiteral("HOME:0221 999")});
        f.addCard(QStringLiteral("b.vcf"), QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("Acme"),
                  {QStringLiteral("WORK:0711 1"), QStringLiteral("CELL:") + stored});
        const ContactTriple hit = adressbooksearch::searchAdressbookForPhoneNew(searched, prefixis);
        // The index must give the same answer as the direct search for every row.
        QCOMPARE(AddressBookNumberIndex(prefixis).find(searched), hit);
        if (found)
            QCOMPARE(hit, (ContactTriple{QStringLiteral("anna"), QStringLiteral("Anna Berg - Acme"), QStringLiteral("mobile")}));
        else
            QVERIFY(hit.isEmpty());
        // Person data for the card's id is found exactly when the number matches, and never for
        // the card that holds other numbers.
        QCOMPARE(adressbooksearch::getPersonDataForID(QStringLiteral("anna"), searched, prefixis).isEmpty(), !found);
        QVERIFY(adressbooksearch::getPersonDataForID(QStringLiteral("other"), searched, prefixis).isEmpty());
    }

    void lookupEdges()
    {
        ContactsFixture f;
        // The "()" value cleans to an empty number, which must not match an empty search.
        f.addCard(QStringLiteral("a.vcf"), QStringLiteral("a"), QStringLiteral("First"), {}, {}, {QStringLiteral("HOME:()"), QStringLiteral("HOME:030 55")});
        f.addCard(QStringLiteral("b.vcf"), QStringLiteral("b"), QStringLiteral("Second"), {}, {}, {QStringLiteral("HOME:+49 30 55")});
        // Nothing answers an empty number, not even a value that cleans to nothing.
        QVERIFY(adressbooksearch::searchAdressbookForPhoneNew(QString(), berlin).isEmpty());
        const AddressBookNumberIndex index(berlin);
        QVERIFY(index.find(QString()).isEmpty());
        // The first person in the book's order wins.
        QCOMPARE(adressbooksearch::searchAdressbookForPhoneNew(QStringLiteral("03055"), berlin).abid, QStringLiteral("a"));
        QCOMPARE(index.find(QStringLiteral("03055")).abid, QStringLiteral("a"));
        QCOMPARE(index.find(QStringLiteral("55")).abid, QStringLiteral("a"));
        QVERIFY(adressbooksearch::getPersonDataForID(QString(), QStringLiteral("03055"), berlin).isEmpty());
        QVERIFY(adressbooksearch::getPersonDataForID(QStringLiteral("gone"), QStringLiteral("03055"), berlin).isEmpty());
        // Without a shared address book every lookup answers empty.
        AddressBook::setShared(nullptr);
        QVERIFY(adressbooksearch::searchAdressbookForPhoneNew(QStringLiteral("03055"), berlin).isEmpty());
        QVERIFY(adressbooksearch::searchAdressbookForName(QStringLiteral("First")).isEmpty());
    }

    void batchLookup()
    {
        ContactsFixture f;
        f.addCard(QStringLiteral("a.vcf"), QStringLiteral("a"), QStringLiteral("Anna"), QStringLiteral("O'Neil"), {},
                  {QStringLiteral("HOME:+49 30 111"), QStringLiteral("CELL:0171 222")});
        f.addCard(QStringLiteral("b.vcf"), QStringLiteral("b"), QStringLiteral("Bert"), {}, {},
                  {QStringLiteral("HOME:030 111"), QStringLiteral("WORK:333")});
        // Pairs of national and local forms: 030111 is held by both people, 0171222 by Anna, 333
        // by Bert, and 0999 by nobody.
        const QStringList pairs{QStringLiteral("030111"), QStringLiteral("30111"), QStringLiteral("0171222"),
                                QStringLiteral("171222"), QStringLiteral("333"), QStringLiteral("333"),
                                QStringLiteral("0999"), QStringLiteral("999")};
        // The expected result lists 030111 once, for Anna, and gives each hit under the first
        // element of its pair.
        const QList<PhoneArrayMatch> found = adressbooksearch::searchAdressbookForPhoneArray(pairs, berlin);
        // The number of two people is reported once, for the first; a variant hit reports the
        // pair's first element.
        QCOMPARE(found, (QList<PhoneArrayMatch>{
                            {QStringLiteral("030111"), QStringLiteral("a"), QStringLiteral("Anna O'Neil"), QStringLiteral("home")},
                            {QStringLiteral("0171222"), QStringLiteral("a"), QStringLiteral("Anna O'Neil"), QStringLiteral("mobile")},
                            {QStringLiteral("333"), QStringLiteral("b"), QStringLiteral("Bert"), QStringLiteral("work")}}));
        QVERIFY(adressbooksearch::searchAdressbookForPhoneArray({}, berlin).isEmpty());
    }

    void nameSearch()
    {
        ContactsFixture f;
        f.addCard(QStringLiteral("a.vcf"), QStringLiteral("a"), QStringLiteral("Anna"), QStringLiteral("Berg"), {},
                  {QStringLiteral("HOME:030 1"), QStringLiteral("CELL:0171 2")});
        f.addCard(QStringLiteral("b.vcf"), QStringLiteral("b"), QStringLiteral("Hanna"), {}, QStringLiteral("Nophone"), {});
        f.addCard(QStringLiteral("c.vcf"), QStringLiteral("c"), QString(), QString(), QStringLiteral("Annex GmbH"), {QStringLiteral("WORK:040")});
        // The name search ignores case. By default it leaves out Hanna, whose card has no numbers,
        // and lists each number as its label followed by the number as typed.
        QCOMPARE(adressbooksearch::searchAdressbookForName(QStringLiteral("ANN")),
                 (NameSearchResult{{QStringLiteral("Anna Berg"), QStringLiteral("a"),
                                    {QStringLiteral("home"), QStringLiteral("030 1"), QStringLiteral("mobile"), QStringLiteral("0171 2")}},
                                   {QStringLiteral("Annex GmbH"), QStringLiteral("c"), {QStringLiteral("work"), QStringLiteral("040")}}}));
        // With false as the second argument, numberless cards are kept, in book order, so Hanna
        // comes second with an empty list.
        const NameSearchResult all = adressbooksearch::searchAdressbookForName(QStringLiteral("ann"), false);
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[1], (NameSearchEntry{QStringLiteral("Hanna - Nophone"), QStringLiteral("b"), {}}));
    }

    void displayName_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("company");
        QTest::addColumn<ContactNameFormat>("format");
        QTest::addColumn<QString>("name");
        const ContactNameFormat standard = fmt({{"Firstname", 0}, {"Surname", 1}, {"Company", 2}});
        // With the standard format, first name and surname are joined by a space and the company
        // follows after " - ".
        QTest::newRow("all") << "Anna" << "Berg" << "Acme" << standard << "Anna Berg - Acme";
        QTest::newRow("no last name") << "Anna" << "" << "Acme" << standard << "Anna - Acme";
        QTest::newRow("company alone") << "" << "" << "Acme" << standard << "Acme";
        QTest::newRow("names only") << "Anna" << "Berg" << "" << standard << "Anna Berg";
        QTest::newRow("nothing") << "" << "" << "" << standard << "";
        QTest::newRow("company first") << "Anna" << "Berg" << "Acme" << fmt({{"Company", 0}, {"Firstname", 1}, {"Surname", 2}})
                                       << "Acme - Anna Berg";
        // A company placed before the surname leaves a trailing separator when the surname is
        // empty.
        QTest::newRow("company between") << "Anna" << "" << "Acme" << fmt({{"Firstname", 0}, {"Company", 1}, {"Surname", 2}})
                                         << "Anna - Acme -";
        QTest::newRow("surname first") << "Anna" << "Berg" << "" << fmt({{"Surname", 0}, {"Firstname", 1}}) << "Berg Anna";
        // A short part is its first letter with a dot; a one-letter name gets no dot.
        QTest::newRow("short first") << "Anna" << "Berg" << "" << fmt({{"Firstname_Short", 0}, {"Surname", 1}}) << "A. Berg";
        QTest::newRow("short one letter") << "A" << "Berg" << "" << fmt({{"Firstname_Short", 0}, {"Surname", 1}}) << "A Berg";
        QTest::newRow("short surname") << "Anna" << "Berg" << "" << fmt({{"Surname_Short", 0}, {"Firstname", 1}}) << "B. Anna";
        // When a format holds both the short and the full first name, only the full one appears.
        QTest::newRow("full wins over short") << "Anna" << "" << "" << fmt({{"Firstname_Short", 0}, {"Firstname", 1}}) << "Anna";
        // A surname and company format without the first name gives "Berg - Acme -".
        QTest::newRow("part left out") << "Anna" << "Berg" << "Acme" << fmt({{"Surname", 0}, {"Company", 1}}) << "Berg - Acme -";
        QTest::newRow("company not in format") << "Anna" << "" << "Acme" << fmt({{"Firstname", 0}}) << "Anna";
        // A company missing from the format is dropped, unless it is the only part with text.
        QTest::newRow("company only, not in format") << "" << "" << "Acme" << fmt({{"Firstname", 0}}) << "Acme";
        QTest::newRow("company of a short name") << "Anna" << "Berg" << "Acme"
                                                 << fmt({{"Firstname_Short", 0}, {"Surname_Short", 1}, {"Company", 2}}) << "A. B. - Acme";
    }

    void displayName()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, company);
        QFETCH(ContactNameFormat, format);
        QFETCH(QString, name);
        QCOMPARE(adressbooksearch::formatedOutputForContactWithFirstname(first, last, company, format), name);
    }

    void displayNameUsesTheLocation()
    {
        ContactsFixture f;
        // Without a format argument, the current location's format is used, as the first
        // comparison shows.
        f.setPrefixis(berlin, fmt({{"Surname", 0}, {"Firstname_Short", 1}}));
        QCOMPARE(adressbooksearch::formatedOutputForContactWithFirstname(QStringLiteral("Anna"), QStringLiteral("Berg"), {}),
                 QStringLiteral("Berg A."));
        QVERIFY(QVPreferencesManager::sharedManager().currentPreferences());
        // With no current location, the output falls back to first name, surname and company.
        QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
        QCOMPARE(adressbooksearch::formatedOutputForContactWithFirstname(QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("Acme")),
                 QStringLiteral("Anna Berg - Acme"));
    }

    void standardize_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("national");
        // Typed numbers come out in national form; a foreign number keeps the international
        // prefix.
        QTest::newRow("plus") << "+49 (30) 123-4" << "0301234";
        QTest::newRow("double zero") << "0049 30 1234" << "0301234";
        QTest::newRow("country code alone") << "49 30 1234" << "0301234";
        QTest::newRow("national") << "030/1234" << "0301234";
        QTest::newRow("foreign") << "+43 1 234" << "00431234";
        // Text without digits gives an empty string.
        QTest::newRow("letters") << "ab" << "";
    }

    void standardize()
    {
        QFETCH(QString, typed);
        QFETCH(QString, national);
        QCOMPARE(adressbooksearch::standardizePhoneNumber(typed, berlin), national);
    }

    void phonebookXml()
    {
        ContactsFixture f;
        f.addCard(QStringLiteral("a.vcf"), QStringLiteral("a"), QStringLiteral("Jörg & <Co>"), QStringLiteral("Zhōu"), {},
                  {QStringLiteral("CELL:0171 1"), QStringLiteral("CELL:+49 171 2"), QStringLiteral("PAGER:0800 3"),
                   QStringLiteral("MAIN:030 4")},
                  "CATEGORIES:Family\r\n");
        f.addCard(QStringLiteral("b.vcf"), QStringLiteral("b"), QStringLiteral("Bert"), {}, {},
                  {QStringLiteral("FAX:040 5"), QStringLiteral("PAGER:040 6"), QStringLiteral("VOICE:040 7"),
                   QStringLiteral("VOICE:040 8")},
                  "CATEGORIES:Friends\r\n");
        f.addCard(QStringLiteral("c.vcf"), QStringLiteral("c"), QStringLiteral("No"), QStringLiteral("Numbers"), {}, {},
                  "CATEGORIES:Family\r\n");
        const ContactNameFormat standard = fmt({{"Firstname", 0}, {"Surname", 1}});
        // The export wraps every contact in this one phonebook element.
        const QString head = QStringLiteral("<phonebooks><phonebook owner=\"1\" name=\"Kestova Phonebook\">");
        const QString tail = QStringLiteral("</phonebook></phonebooks>");
        // Expected export of Anna: "&" becomes "+", the XML characters are escaped, and "ō" comes
        // out as a dot. Only one mobile number appears, the second CELL entry; MAIN is listed as
        // home and PAGER as work.
        const QString annaContact = QStringLiteral(
            "<contact><category></category><person><realName>Jörg + &lt;Co&gt; Zh.u</realName></person><telephony>"
            "<number type=\"home\">0304</number><number type=\"mobile\">01712</number><number type=\"work\">08003</number>"
            "</telephony><services /><setup /></contact>");
        // Expected export of Bert: FAX is listed as home, PAGER as mobile and the first VOICE as
        // work; the second VOICE number is not listed.
        const QString bertContact = QStringLiteral(
            "<contact><category></category><person><realName>Bert</realName></person><telephony>"
            "<number type=\"home\">0405</number><number type=\"mobile\">0406</number><number type=\"work\">0407</number>"
            "</telephony><services /><setup /></contact>");
        // "fam" selects the Family group. Its card without numbers is left out, as in the next
        // export.
        QCOMPARE(adressbooksearch::peoplesForGroup(QStringLiteral("fam"), standard), head + annaContact + tail);
        // A name that matches no group exports every card with numbers.
        QCOMPARE(adressbooksearch::peoplesForGroup(QStringLiteral("nothing like it"), standard), head + annaContact + bertContact + tail);

        // With a single-label key every number becomes a contact of its own, named by its label.
        const QString single = adressbooksearch::peoplesForGroup(QStringLiteral("Friends"), fmt({{"Firstname", 0}, {"Label_Short_Single", 3}}));
        // The short single label is a letter and a dot, every number gets the home type, and both
        // VOICE numbers now appear.
        QCOMPARE(single, head
                     + QStringLiteral("<contact><category></category><person><realName>Bert h.</realName></person><telephony>"
                                      "<number type=\"home\">0405</number></telephony><services /><setup /></contact>"
                                      "<contact><category></category><person><realName>Bert p.</realName></person><telephony>"
                                      "<number type=\"home\">0406</number></telephony><services /><setup /></contact>"
                                      "<contact><category></category><person><realName>Bert o.</realName></person><telephony>"
                                      "<number type=\"home\">0407</number></telephony><services /><setup /></contact>"
                                      "<contact><category></category><person><realName>Bert o.</realName></person><telephony>"
                                      "<number type=\"home\">0408</number></telephony><services /><setup /></contact>")
                     + tail);
        // With the full single label, each of Anna's two mobiles becomes its own contact named
        // "mobile" and keeps the mobile type.
        const QString twoMobiles = adressbooksearch::peoplesForGroup(QStringLiteral("Family"), fmt({{"Firstname", 0}, {"Label_Single", 3}}));
        QVERIFY(twoMobiles.contains(QStringLiteral("<realName>Jörg + &lt;Co&gt; mobile</realName></person><telephony><number type=\"mobile\">01711</number>")));
        QVERIFY(twoMobiles.contains(QStringLiteral("<number type=\"mobile\">01712</number>")));

        AddressBook::setShared(nullptr);
        // Without a shared book only the wrapping is left.
        QCOMPARE(adressbooksearch::peoplesForGroup(QString(), standard), head + tail);
    }

    void meGroupsAndPictures()
    {
        ContactsFixture f;
        f.addCard(QStringLiteral("a.vcf"), QStringLiteral("a"), QStringLiteral("Anna"), {}, {}, {},
                  "PHOTO;ENCODING=b;TYPE=JPEG:/9j/AA==\r\nCATEGORIES:Team\r\n");
        // No card is marked as the me card, so the id is empty.
        QCOMPARE(adressbooksearch::getMeIDfromAdressbook(), QString());
        QCOMPARE(adressbooksearch::addressbookGroups().size(), 1);
        // The card's PHOTO value is returned as the decoded bytes.
        QCOMPARE(adressbooksearch::getRawImageDataForID(QStringLiteral("a")), QByteArray::fromBase64("/9j/AA=="));
        // An empty or unknown id gives a PNG image instead of an empty array.
        QVERIFY(adressbooksearch::getRawImageDataForID(QString()).startsWith("\x89PNG"));
        QVERIFY(adressbooksearch::getRawImageDataForID(QStringLiteral("gone")).startsWith("\x89PNG"));
    }
};

QTEST_GUILESS_MAIN(TestAdressbookSearch)
#include "tst_adressbooksearch.moc"
