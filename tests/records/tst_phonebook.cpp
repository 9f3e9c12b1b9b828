/*
 * Tests PhoneBook, which turns the vCard contacts written by ContactsFixture into one entry per
 * phone number and answers lookups by unique id and by number. Each test writes its cards before
 * it builds the book. followsOutsideChanges then edits cards while the book is alive and waits for
 * the book to reload them and announce the change. Lookups by number are checked against
 * SearchingAdditions::unifiedPhoneNumber, so a query and a stored number must fold alike. Own
 * entries made with PhoneBookEntry::entryWithFirstName sit beside the card entries and stay in the
 * list when the cards are read again.
 */
#include "ContactsFixture.h"
#include "NotificationCenter.h"
#include "LocalizedStrings.h"
#include "PhoneBook.h"
#include "SearchingAdditions.h"
#include "adressbooksearch.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace quorvel;

namespace {
// Collects the unique ids of the entries in list order, so that whole orderings can be compared as
// string lists.
QStringList ids(const QList<PhoneBook::EntryPtr> &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out << e->uniqueID;
    return out;
}
} // namespace

class TestPhoneBook : public QObject
{
    Q_OBJECT

private slots:
    void entriesOfPeople()
    {
        ContactsFixture f;
        // Anna's card has three numbers and a picture. Her nickname and categories make up the
        // searchable text that is checked below.
        f.addCard(QStringLiteral("a.vcf"), QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("Acme"),
                  {QStringLiteral("HOME:+49 30 1234"), QStringLiteral("CELL:+1 555 1234"), QStringLiteral("WORK:0800 FLOWERS")},
                  "NICKNAME:Annie\r\nCATEGORIES:Family,Tennis\r\nPHOTO;ENCODING=b;TYPE=PNG:iVBORw0=\r\n");
        // A card with only an organisation, marked to show as a company.
        f.addCard(QStringLiteral("b.vcf"), QStringLiteral("shop"), {}, {}, QStringLiteral("Shop"), {QStringLiteral("WORK:040 1")},
                  "X-ABShowAs:COMPANY\r\n");
        f.addCard(QStringLiteral("c.vcf"), QStringLiteral("bert"), QStringLiteral("Bert"), {}, {}, {QStringLiteral("VOICE:040 2")});
        // A card without numbers yields no entry, so Anna's three numbers plus Shop and Bert make
        // the five entries.
        f.addCard(QStringLiteral("d.vcf"), QStringLiteral("none"), QStringLiteral("No"), QStringLiteral("Number"), {}, {});
        PhoneBook book(f.book);
        const auto all = book.allEntries();
        QCOMPARE(all.size(), 5);
        // Three numbers of one person: same names and pictures, three ids.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(all[i]->ABRecordID, QStringLiteral("anna"));
            QCOMPARE(all[i]->firstName, QStringLiteral("Anna"));
            QCOMPARE(all[i]->imageData, QByteArray::fromBase64("iVBORw0="));
            QCOMPARE(all[i]->imageUUID, QStringLiteral("anna"));
            QCOMPARE(all[i]->searchableInformation, QStringLiteral("Annie Family Tennis"));
            // entryForUniqueID must return the very entry object held in the list, because the
            // shared pointers are compared.
            QCOMPARE(book.entryForUniqueID(all[i]->uniqueID), all[i]);
        }
        const QStringList allIds = ids(all);
        // Ids are unique even among the entries of one card.
        QCOMPARE(QSet<QString>(allIds.begin(), allIds.end()).size(), 5);
        QCOMPARE(all[0]->unifiedPhoneNumber, QStringLiteral("0301234")); // own country in national form
        QCOMPARE(all[1]->unifiedPhoneNumber, QStringLiteral("+15551234")); // a foreign number keeps its "+"
        // On the phone keypad F, L, O, W, E, R and S map to 3, 5, 6, 9, 3, 7 and 7, which turns
        // 0800 FLOWERS into 08003569377.
        QCOMPARE(all[2]->unifiedPhoneNumber, QStringLiteral("08003569377")); // keypad letters
        QCOMPARE(all[0]->phoneLabel, QStringLiteral("home"));
        QCOMPARE(all[0]->phoneString, QStringLiteral("home: +49 30 1234"));
        // The sort key joins last name, first name, organisation and record id with no separators:
        // Berg + Anna + Acme + anna.
        QCOMPARE(all[0]->sortPersonID, QStringLiteral("BergAnnaAcmeanna"));
        QCOMPARE(all[0]->firstNameSortPersonID, QStringLiteral("AnnaBergAcmeanna"));
        // middleName is empty on this card and nosuchfield is unknown, so the combined string is
        // empty rather than an error.
        QCOMPARE(all[0]->combinedStringForFieldArray({QStringLiteral("middleName"), QStringLiteral("nosuchfield")}), QString());
        QCOMPARE(all[0]->displayStringName(), QStringLiteral("Anna Berg"));
        QCOMPARE(all[0]->displayString(), QStringLiteral("Anna Berg (home)"));
        // A card with its own picture gets no image name. Cards without one get the company or the
        // person image, as checked below.
        QVERIFY(all[0]->imageName.isEmpty());
        // A company card without a picture.
        QCOMPARE(all[3]->displayStringName(), QStringLiteral("Shop"));
        QCOMPARE(all[3]->displayString(), QStringLiteral("Shop (work)"));
        QCOMPARE(all[3]->imageName, PhoneBookEntry::companyImage);
        QCOMPARE(all[4]->imageName, PhoneBookEntry::personImage);
        // Bert's number was stored with the VOICE type, and that type is labelled "other".
        QCOMPARE(all[4]->displayString(), QStringLiteral("Bert (other)"));

        // Lookups by number go through the keypad normaliser only.
        QCOMPARE(book.entryForNumber(QStringLiteral("0800-flowers")), all[2]);
        QCOMPARE(book.entryForNumber(QStringLiteral("030 1234")), all[0]);
        // The lookup does not rewrite the own country code, so +49301234 misses the entry that is
        // stored as 0301234.
        QCOMPARE(book.entryForNumber(QStringLiteral("+49 30 1234")), nullptr);
        // Spaces and brackets are dropped and the foreign "+" is kept, which gives +15551234.
        QCOMPARE(book.entryForNumber(QStringLiteral("+1 (555) 1234")), all[1]);
        // The predicate reads fields by name through value(). Only Shop (0401) and Bert (0402)
        // start with 04, and they come back in list order.
        QCOMPARE(book.filteredEntriesUsingPredicate([](const PhoneBookEntry &e) { return e.value(QStringLiteral("unifiedPhoneNumber")).startsWith(QStringLiteral("04")); }),
                 (QList<PhoneBook::EntryPtr>{all[3], all[4]}));
    }

    void lookupFoldsAsTheIndexDoes_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("upper-case keypad letters") << QStringLiteral("0800-FLOWERS");
        QTest::newRow("mixed case") << QStringLiteral("0800 FlOwErS");
        QTest::newRow("letters before a digit") << QStringLiteral("Tel. 0800 flowers");
        QTest::newRow("int prefix") << QStringLiteral("INT 0800 flowers");
        QTest::newRow("non-ASCII letter") << QStringLiteral("0800 FLÖWERS");
        QTest::newRow("Kelvin sign") << QStringLiteral("0800 \u212A1");
        QTest::newRow("dotted capital I") << QStringLiteral("\u0130nt 0800 3569377");
        QTest::newRow("empty") << QString();
    }

    // The expected entry is the first one whose stored number equals the query folded by
    // SearchingAdditions. entryForNumber must pick that same entry, or none.
    void lookupFoldsAsTheIndexDoes()
    {
        QFETCH(QString, query);
        ContactsFixture f;
        // The card holds several numbers that differently folded queries could reach. A lookup
        // that folded the query in another way than the index would land on another entry, or on
        // none.
        f.addCard(QStringLiteral("a.vcf"), QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Berg"), {},
                  {QStringLiteral("WORK:0800 FLOWERS"), QStringLiteral("HOME:0800 35693"), QStringLiteral("CELL:0800 51"),
                   QStringLiteral("VOICE:int 08003569377")});
        PhoneBook book(f.book);
        const QString unified = SearchingAdditions::unifiedPhoneNumber(query);
        PhoneBook::EntryPtr expected;
        for (const auto &e : book.allEntries()) {
            if (e->unifiedPhoneNumber == unified) {
                expected = e;
                break;
            }
        }
        QCOMPARE(book.entryForNumber(query), expected);
    }

    void germanLabels()
    {
        ContactsFixture f;
        // Labels come from LocalizedStrings in the current language. The language is reset at the
        // end so that later tests see the default labels.
        LocalizedStrings::setLanguage(QStringLiteral("de"));
        // KIND:org marks the card as an organisation, which is shown by its company name.
        f.addCard(QStringLiteral("a.vcf"), QStringLiteral("a"), {}, {}, QStringLiteral("Acme"), {QStringLiteral("WORK:1")}, "KIND:org\r\n");
        PhoneBook book(f.book);
        QCOMPARE(book.allEntries().first()->displayString(), QStringLiteral("Acme (Arbeit)"));
        LocalizedStrings::setLanguage(QString());
    }

    void addAndRemove()
    {
        ContactsFixture f;
        f.addCard(QStringLiteral("a.vcf"), QStringLiteral("a"), QStringLiteral("A"), {}, {}, {QStringLiteral("HOME:030 1")});
        PhoneBook book(f.book);
        // The current prefixes are passed in, so +49 30 1 is stored as 0301, as the lookups below
        // show.
        const auto own = PhoneBookEntry::entryWithFirstName(QStringLiteral("Max"), {}, QStringLiteral("+49 30 1"), true,
                                                            adressbooksearch::currentPrefixis());
        QVERIFY(!own->isAddressBookEntry());
        QCOMPARE(own->imageName, PhoneBookEntry::unknownIncomingImage);
        // An entry with no card behind it shows its number as typed.
        QCOMPARE(own->displayString(), QStringLiteral("Max (+49 30 1)"));
        QCOMPARE(own->phoneLabel, QStringLiteral("phone"));
        // addEntry places the own entry after the card's entry, so the card's entry answers first
        // below.
        book.addEntry(own);
        QCOMPARE(book.allEntries().size(), 2);
        // The first entry in list order answers for a number that two entries share.
        QCOMPARE(book.entryForNumber(QStringLiteral("0301"))->ABRecordID, QStringLiteral("a"));
        // Removing the first entry drops the card's number, so the own entry now answers for 0301.
        book.removeEntryForUniqueID(book.allEntries().first()->uniqueID);
        QCOMPARE(book.entryForNumber(QStringLiteral("0301")), own);
        // An unknown id is ignored and the list stays as it was.
        book.removeEntryForUniqueID(QStringLiteral("nothing"));
        QCOMPARE(book.allEntries(), (QList<PhoneBook::EntryPtr>{own}));
    }

    void followsOutsideChanges()
    {
        ContactsFixture f;
        f.addCard(QStringLiteral("a.vcf"), QStringLiteral("a"), QStringLiteral("Anna"), {}, {},
                  {QStringLiteral("HOME:030 1"), QStringLiteral("CELL:0171 1"), QStringLiteral("WORK:040 1")});
        f.addCard(QStringLiteral("b.vcf"), QStringLiteral("b"), QStringLiteral("Bert"), {}, {}, {QStringLiteral("HOME:030 2")});
        PhoneBook book(f.book);
        const auto own = PhoneBookEntry::entryWithFirstName(QStringLiteral("Own"), {}, QStringLiteral("1"), false, {});
        book.addEntry(own);
        QCoreApplication::processEvents(); // watches are set up on the event loop
        const QStringList before = ids(book.allEntries());
        // Each reload is bracketed by entriesAboutToChange and entriesChanged, so the two counts
        // must match.
        QSignalSpy about(&book, &PhoneBook::entriesAboutToChange);
        QSignalSpy changed(&book, &PhoneBook::entriesChanged);
        int posted = 0;
        QObject context;
        // The notification must come from this book. It is counted to show how often a change gets
        // announced.
        NotificationCenter::defaultCenter().addObserver(PhoneBook::didChangeNotification, &context,
                                                        [&](QObject *sender) {
                                                            QCOMPARE(sender, &book);
                                                            ++posted;
                                                        });

        // Another program deletes Anna's mobile number and adds a person.
        f.addCard(QStringLiteral("a.vcf"), QStringLiteral("a"), QStringLiteral("Anna"), {}, {},
                  {QStringLiteral("HOME:030 1"), QStringLiteral("WORK:040 1")});
        // Anna's card is rewritten without her mobile number and Carl's card is new. The book must
        // pick up both without being told.
        f.addCard(QStringLiteral("c.vcf"), QStringLiteral("c"), QStringLiteral("Carl"), {}, {}, {QStringLiteral("WORK:0309")});
        QTRY_COMPARE(posted, 1);
        QCOMPARE(about.count(), changed.count());
        // Before the edit the order was Anna's home, mobile and work numbers, then Bert, then the
        // appended own entry. Numbers that survive the reload keep their ids, and Carl's id is
        // new, so it is read from the list itself.
        const QStringList after = ids(book.allEntries());
        // Exactly the mobile number is gone; own entries first, then the book in its order.
        QCOMPARE(after, (QStringList{own->uniqueID, before[0], before[2], before[3], after[4]}));
        QVERIFY(!after.contains(before[1]));
        QCOMPARE(book.entryForUniqueID(after[4])->firstName, QStringLiteral("Carl"));
        QCOMPARE(book.entryForNumber(QStringLiteral("0309"))->firstName, QStringLiteral("Carl"));
        // The id of the removed number no longer resolves.
        QCOMPARE(book.entryForUniqueID(before[1]), nullptr);

        // Two changes within one pass of the event loop are announced once.
        posted = 0;
        // Two change reports in a row. The announcement is posted later from the event loop, not
        // inside the call.
        book.databaseDidChange();
        book.databaseDidChange();
        QCOMPARE(posted, 0);
        QTRY_COMPARE(posted, 1);
        QCoreApplication::processEvents();
        // A further pass of the event loop posts nothing more, so both reports were merged into
        // one announcement.
        QCOMPARE(posted, 1);
    }

    void sharedInstance()
    {
        ContactsFixture f;
        f.addCard(QStringLiteral("a.vcf"), QStringLiteral("a"), QStringLiteral("A"), {}, {}, {QStringLiteral("HOME:1")});
        PhoneBook &shared = PhoneBook::sharedInstance();
        // Every call returns the same object.
        QCOMPARE(&shared, &PhoneBook::sharedInstance());
        // The shared book sees the card that the fixture wrote.
        QCOMPARE(shared.allEntries().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPhoneBook)
#include "tst_phonebook.moc"
