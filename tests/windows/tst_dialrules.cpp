/*
 * Checks the rules a dial is built from, each through a direct function call except the contact
 * filter. DialStrings turns line entries into menu items, four fixed choices, a separator and one
 * own-number item per online line, and turns a number with a chosen item, a hide flag and a
 * provider into the string dialled. CallByCall decides when a provider row applies; NumberVariants
 * and SearchingAdditions normalise numbers and text. The filter tests build a PhoneBook over a
 * ContactsFixture and read what the PhoneEntriesController keeps. Each _data slot fills a table
 * whose rows the slot of the same name fetches one at a time.
 */
#include "CallByCall.h"
#include "ContactSearch.h"
#include "ContactsFixture.h"
#include "DialTestData.h"
#include "DialStrings.h"
#include "LocalizedStrings.h"
#include "NumberVariants.h"
#include "PhoneBook.h"
#include "PhoneEntriesController.h"
#include "SearchingAdditions.h"

#include <QTest>

using namespace quorvel;
using namespace Qt::StringLiterals;
using quorvel::testing::line;

namespace {

// Prefix list handed to NumberVariants and the search; the first entry supplies the exit code,
// since with it empty the no exit code row yields no 0049 form.
const QStringList kPrefixis {QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30")};

// With the 8th a Monday, the rows below use the 12th, 13th and 14th as Friday, Saturday and
// Sunday.
QDateTime at(int day, int hour, int minute = 0)
{
    // January 2024: the 8th is a Monday.
    return QDateTime(QDate(2024, 1, day), QTime(hour, minute));
}

} // namespace

// The rules behind a dial: line prefixes, own-number items, providers, number variants and the
// contact filter.
class TestDialRules : public QObject
{
    Q_OBJECT

private slots:
    // English is set so the item titles compared below, with fixed network and Internet, read as
    // written.
    void initTestCase() { LocalizedStrings::setLanguage(QStringLiteral("en")); }

    void ownNumberItems()
    {
        const QList<LineEntry> lines {
            line(QStringLiteral("5551"), QStringLiteral("ISDN1")),
            line(QStringLiteral("5552"), QStringLiteral("ISDN2")),
            line(QStringLiteral("5553"), QStringLiteral("ISDN3"), false), // offline: no item, no count
            line(QStringLiteral("5554"), QStringLiteral("ISDN4")),
            line(QStringLiteral("5555"), QStringLiteral("SIP0")),
            line(QStringLiteral("5556"), QStringLiteral("SIP2"), false),
        };
        // Items 0 to 3 are the fixed choices, 4 the separator, then one item per online line in
        // input order: four online lines here give 5 + 4 = 9 items.
        const QList<DialStrings::LineItem> items = DialStrings::lineItems(lines);
        QCOMPARE(items.size(), 9);
        QVERIFY(items.at(4).separator);
        QCOMPARE(items.at(4).prefix, QString());
        QStringList prefixes;
        for (qsizetype i = 5; i < items.size(); ++i)
            prefixes << items.at(i).prefix;
        // Fixed and internet lines are counted separately from 1, skipping offline ones: ISDN3 is
        // offline, so ISDN4 gets the third fixed code *113#, and SIP0, the first online internet
        // line, gets *121#.
        QCOMPARE(prefixes, (QStringList {QStringLiteral("*111#"), QStringLiteral("*112#"), QStringLiteral("*113#"),
                                         QStringLiteral("*121#")}));
        // Titles pair the number with its kind of line.
        QCOMPARE(items.at(5).title, QStringLiteral("5551 (fixed network)"));
        QCOMPARE(items.at(8).title, QStringLiteral("5555 (Internet)"));
    }

    void fixedNumberingWrapsAfterNine()
    {
        QList<LineEntry> lines;
        for (int i = 1; i <= 11; ++i)
            lines << line(QStringLiteral("55%1").arg(i), QStringLiteral("POTS"));
        const auto items = DialStrings::lineItems(lines);
        QCOMPARE(items.at(5 + 8).prefix, QStringLiteral("*119#"));
        QCOMPARE(items.at(5 + 9).prefix, QStringLiteral("*110#"));
        QCOMPARE(items.at(5 + 10).prefix, QStringLiteral("*111#"));
    }

    void dialStrings_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("expected");
        const QString n = QStringLiteral("0301234");
        // Choice 0 dials the number unchanged, 1 puts *12# in front and 2 puts *11#.
        QTest::newRow("default line") << 0 << false << QString() << n << n;
        QTest::newRow("internet") << 1 << false << QString() << n << QStringLiteral("*12#0301234");
        QTest::newRow("fixed") << 2 << false << QString() << n << QStringLiteral("*11#0301234");
        // Choice 3 puts *11# and then the provider in front, so with no provider it matches the
        // fixed choice.
        QTest::newRow("call-by-call, no rule applies") << 3 << false << QString() << n << QStringLiteral("*11#0301234");
        QTest::newRow("call-by-call with provider") << 3 << false << QStringLiteral("01013") << n
                                                    << QStringLiteral("*11#010130301234");
        // A provider counts only under choice 3.
        QTest::newRow("provider ignored under another choice") << 2 << false << QStringLiteral("01013") << n
                                                               << QStringLiteral("*11#0301234");
        // Hiding puts *31# in front of everything else, under each choice tested.
        QTest::newRow("hidden, fixed") << 2 << true << QString() << n << QStringLiteral("*31#*11#0301234");
        QTest::newRow("hidden, call-by-call") << 3 << true << QStringLiteral("01013") << n
                                              << QStringLiteral("*31#*11#010130301234");
        QTest::newRow("hidden, default") << 0 << true << QString() << n << QStringLiteral("*31#0301234");
        // With SIP0 listed before POTS, the own-number items keep that order: choice 5 is SIP0
        // with *121#, choice 6 POTS with *111#.
        QTest::newRow("internet own number") << 5 << false << QString() << n << QStringLiteral("*121#0301234");
        QTest::newRow("fixed own number") << 6 << false << QString() << n << QStringLiteral("*111#0301234");
        // An internal number beginning with ** still gets the line prefix.
        QTest::newRow("internal number keeps the line prefix") << 2 << false << QString() << QStringLiteral("**610")
                                                               << QStringLiteral("*11#**610");
    }

    void dialStrings()
    {
        QFETCH(int, choice);
        QFETCH(bool, hide);
        QFETCH(QString, provider);
        QFETCH(QString, number);
        QFETCH(QString, expected);
        // Two lines give seven items, so choices 5 and 6 exist.
        const auto items = DialStrings::lineItems({line(QStringLiteral("5551"), QStringLiteral("SIP0")),
                                                   line(QStringLiteral("5552"), QStringLiteral("POTS"))});
        QCOMPARE(DialStrings::dialString(number, choice, items, hide, provider), expected);
    }

    void storedLineChoice_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("fixed") << 2 << 2;
        QTest::newRow("own number") << 6 << 6;
        QTest::newRow("separator") << 4 << 0;
        QTest::newRow("past the last item") << 7 << 0;
        QTest::newRow("negative") << -1 << 0;
    }

    void storedLineChoice()
    {
        QFETCH(int, stored);
        QFETCH(int, expected);
        // effectiveLineChoice takes the stored choice and the item count, 7 here; anything outside
        // 0 to 6, and the separator at 4, falls back to 0, the default line.
        QCOMPARE(DialStrings::effectiveLineChoice(stored, 7), expected);
    }

    void diallable_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("diallable");
        QTest::newRow("digits") << QStringLiteral("0301234") << true;
        QTest::newRow("international") << QStringLiteral("+49301234") << true;
        QTest::newRow("codes") << QStringLiteral("*31#**610") << true;
        QTest::newRow("letters") << QStringLiteral("0800FLOWERS") << false;
        // Only digits, +, * and # pass: a letter, & or :, a blank, or an empty string rejects the
        // whole number, even after valid digits.
        QTest::newRow("router command smuggled in") << QStringLiteral("0301&wlan:settings") << false;
        QTest::newRow("blank") << QStringLiteral("030 1234") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void diallable()
    {
        QFETCH(QString, number);
        QFETCH(bool, diallable);
        QCOMPARE(DialStrings::isDiallable(number), diallable);
    }

    void ownNumberChoice()
    {
        const QList<LineEntry> lines {line(QStringLiteral("5551"), QStringLiteral("POTS")),
                                      line(QStringLiteral("5552"), QStringLiteral("POTS"), false),
                                      line(QStringLiteral("5553"), QStringLiteral("SIP0"))};
        // Own numbers map to their item index: 5551 is the first online line, so 5; 5552 is
        // offline and gets no item, which moves 5553 up to 6.
        QCOMPARE(DialStrings::lineChoiceForOwnNumber(lines, QStringLiteral("5551")), 5);
        QCOMPARE(DialStrings::lineChoiceForOwnNumber(lines, QStringLiteral("5553")), 6);
        QCOMPARE(DialStrings::lineChoiceForOwnNumber(lines, QStringLiteral("5552")), -1); // offline
        QCOMPARE(DialStrings::lineChoiceForOwnNumber(lines, QStringLiteral("9999")), -1);
    }

    void callByCallRules_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("stop");
        QTest::addColumn<int>("dayKind");
        QTest::addColumn<int>("zone");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<bool>("applies");
        // Hours form a half-open span from first up to but not including stop: 8:00 and 17:59
        // apply, 7:59 and 18:00 do not.
        QTest::newRow("daily, inside") << 8 << 18 << 1 << 1 << at(8, 9) << true;
        QTest::newRow("first hour counts") << 8 << 18 << 1 << 1 << at(8, 8) << true;
        QTest::newRow("before the first hour") << 8 << 18 << 1 << 1 << at(8, 7, 59) << false;
        QTest::newRow("stop hour is outside") << 8 << 18 << 1 << 1 << at(8, 18) << false;
        QTest::newRow("last minute before stop") << 8 << 18 << 1 << 1 << at(8, 17, 59) << true;
        // A span whose stop is at or before its first hour never applies, neither on the late nor
        // the early side of 22 to 6, nor 5 to 5.
        QTest::newRow("over midnight, late") << 22 << 6 << 1 << 1 << at(8, 23) << false;
        QTest::newRow("over midnight, early") << 22 << 6 << 1 << 1 << at(9, 3) << false;
        QTest::newRow("empty span") << 5 << 5 << 1 << 1 << at(8, 5) << false;
        // Day kind 1 holds every day tested, 2 on Friday but not Saturday, 3 on Sunday but not
        // Monday, and 0 never; zones 1 to 4 pass, 0 and 5 fail.
        QTest::newRow("weekday on Friday") << 0 << 24 << 2 << 2 << at(12, 12) << true;
        QTest::newRow("weekday on Saturday") << 0 << 24 << 2 << 2 << at(13, 12) << false;
        QTest::newRow("weekend on Sunday") << 0 << 24 << 3 << 3 << at(14, 12) << true;
        QTest::newRow("weekend on Monday") << 0 << 24 << 3 << 3 << at(8, 12) << false;
        QTest::newRow("zone abroad") << 0 << 24 << 1 << 4 << at(8, 12) << true;
        QTest::newRow("zone 0") << 0 << 24 << 1 << 0 << at(8, 12) << false;
        QTest::newRow("zone 5") << 0 << 24 << 1 << 5 << at(8, 12) << false;
        QTest::newRow("unknown day kind") << 0 << 24 << 0 << 1 << at(8, 12) << false;
    }

    void callByCallRules()
    {
        QFETCH(int, first);
        QFETCH(int, stop);
        QFETCH(int, dayKind);
        QFETCH(int, zone);
        QFETCH(QDateTime, when);
        QFETCH(bool, applies);
        // Row fields in order: first hour, stop hour, day kind, zone and provider prefix.
        const CallByCallRow row {first, stop, dayKind, zone, QStringLiteral("01013")};
        QCOMPARE(CallByCall::applies(row, when), applies);
    }

    void callByCallNeedsAPrefix()
    {
        const QList<CallByCallRow> rows {{0, 24, 1, 1, QStringLiteral("01013")},
                                         {0, 24, 1, 1, QString()},
                                         {0, 6, 1, 1, QStringLiteral("01070")}};
        // offeredRows gives one flag per row at the given time: a row with an empty prefix is not
        // offered though its hours fit, and the 0 to 6 row is out of hours at noon.
        QCOMPARE(CallByCall::offeredRows(rows, at(8, 12)), (QList<bool> {true, false, false}));
    }

    void numberVariants_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("prefixis");
        QTest::addColumn<QStringList>("expected");
        // With all four prefixes empty, only the cleaned input comes back.
        const QStringList none {QString(), QString(), QString(), QString()};
        // The typed form comes first with blanks and dashes removed, then the other forms the
        // prefixes allow; a national form exists only for the listed country code 49, so +33 gets
        // two variants.
        QTest::newRow("plus form") << QStringLiteral("+49 30 1234") << kPrefixis
                                   << QStringList {u"+49301234"_s, u"0049301234"_s, u"0301234"_s};
        QTest::newRow("exit form") << QStringLiteral("0049301234") << kPrefixis
                                   << QStringList {u"0049301234"_s, u"+49301234"_s, u"0301234"_s};
        QTest::newRow("national form") << QStringLiteral("030-1234") << kPrefixis
                                       << QStringList {u"0301234"_s, u"+49301234"_s, u"0049301234"_s};
        QTest::newRow("foreign number") << QStringLiteral("+33 1 42") << kPrefixis
                                        << QStringList {u"+33142"_s, u"0033142"_s};
        QTest::newRow("foreign exit form") << QStringLiteral("0033142") << kPrefixis
                                           << QStringList {u"0033142"_s, u"+33142"_s};
        // Without a leading 0, 00 or +, the number is kept as typed, and a word with no digits
        // gives no variant at all.
        QTest::newRow("no prefix: as typed") << QStringLiteral("301234") << kPrefixis << QStringList {u"301234"_s};
        QTest::newRow("letters only") << QStringLiteral("anna") << kPrefixis << QStringList {};
        QTest::newRow("no prefixes set") << QStringLiteral("+49301234") << none << QStringList {u"+49301234"_s};
        QTest::newRow("national without prefixes") << QStringLiteral("0301234") << none << QStringList {u"0301234"_s};
        QTest::newRow("no exit code") << QStringLiteral("0301234")
                                      << QStringList {QString(), u"49"_s, u"0"_s, QString()}
                                      << QStringList {u"0301234"_s, u"+49301234"_s};
        // A bare exit code gives itself back.
        QTest::newRow("just the prefix") << QStringLiteral("00") << kPrefixis << QStringList {u"00"_s};
    }

    void numberVariants()
    {
        QFETCH(QString, word);
        QFETCH(QStringList, prefixis);
        QFETCH(QStringList, expected);
        QCOMPARE(NumberVariants::possibleUnifiedLocalizedVariantsOfPhoneString(word, prefixis), expected);
    }

    void folding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        // Folding lower-cases, drops accents whether precomposed or written with a combining mark,
        // expands ß to ss and leaves characters outside the Basic Multilingual Plane unchanged.
        QTest::newRow("ascii") << QStringLiteral("Anna BERG") << QStringLiteral("anna berg");
        QTest::newRow("umlaut") << QStringLiteral("Müller") << QStringLiteral("muller");
        QTest::newRow("decomposed input") << QStringLiteral("Mu\u0308ller") << QStringLiteral("muller");
        QTest::newRow("capital accent") << QStringLiteral("ÉLODIE") << QStringLiteral("elodie");
        QTest::newRow("sharp s") << QStringLiteral("Straße") << QStringLiteral("strasse");
        QTest::newRow("outside the BMP kept") << QStringLiteral("a\U0001F600b") << QStringLiteral("a\U0001F600b");
        QTest::newRow("empty") << QString() << QString();
    }

    void folding()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(SearchingAdditions::foldedForSearch(text), folded);
    }

    void filter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("prefixis");
        QTest::addColumn<QStringList>("numbers");
        const QStringList none {QString(), QString(), QString(), QString()};
        // Results are the unified numbers of the cards built in filter: German numbers in national
        // form, the French one in plus form. ann finds both numbers of the first card and the
        // fourth card, whose last name begins with ann, because names match from their start; erg,
        // inside a name, matches nothing.
        QTest::newRow("first name prefix") << QStringLiteral("ann") << kPrefixis
                                           << QStringList {u"01715551234"_s, u"0301234567"_s, u"089555"_s};
        QTest::newRow("inside a name is no match") << QStringLiteral("erg") << kPrefixis << QStringList {};
        QTest::newRow("accents ignored") << QStringLiteral("muller") << kPrefixis << QStringList {u"0307654321"_s};
        QTest::newRow("case and accents") << QStringLiteral("JÜRG") << kPrefixis << QStringList {u"0307654321"_s};
        QTest::newRow("company") << QStringLiteral("acme") << kPrefixis << QStringList {u"+33142000000"_s};
        // Nicknames are searched too, and digits match anywhere inside a number.
        QTest::newRow("nickname inside") << QStringLiteral("bobby") << kPrefixis << QStringList {u"089555"_s};
        QTest::newRow("number inside") << QStringLiteral("1234567") << kPrefixis << QStringList {u"0301234567"_s};
        QTest::newRow("written number inside") << QStringLiteral("171 555") << kPrefixis << QStringList {u"01715551234"_s};
        // Words are combined with and: anna 0171 keeps only the first card's mobile, anna 040
        // finds nothing.
        QTest::newRow("words and-ed") << QStringLiteral("anna 0171") << kPrefixis << QStringList {u"01715551234"_s};
        QTest::newRow("words and-ed, none") << QStringLiteral("anna 040") << kPrefixis << QStringList {};
        // Plus and exit forms of a German number find its national form through the prefixes, and
        // digit groups separated by blanks count as one number.
        QTest::newRow("plus form finds national") << QStringLiteral("+49307654321") << kPrefixis
                                                  << QStringList {u"0307654321"_s};
        QTest::newRow("exit form finds national") << QStringLiteral("0049 30 765") << kPrefixis
                                                  << QStringList {u"0307654321"_s};
        QTest::newRow("number in groups is one word") << QStringLiteral("+49 30 765") << kPrefixis
                                                      << QStringList {u"0307654321"_s};
        QTest::newRow("national number in groups") << QStringLiteral("(030) 123 45") << kPrefixis
                                                   << QStringList {u"0301234567"_s};
        QTest::newRow("exit form finds plus") << QStringLiteral("0033142") << kPrefixis << QStringList {u"+33142000000"_s};
        // Without prefixes the plus form cannot become a national one, so nothing matches.
        QTest::newRow("plus form, no prefixes") << QStringLiteral("+49307654321") << none << QStringList {};
        // Empty or blank search text matches no entry rather than every entry.
        QTest::newRow("empty") << QString() << kPrefixis << QStringList {};
        QTest::newRow("blanks") << QStringLiteral("   ") << kPrefixis << QStringList {};
    }

    void filter()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, prefixis);
        QFETCH(QStringList, numbers);

        ContactsFixture contacts;
        contacts.setPrefixis(prefixis);
        contacts.addCard(QStringLiteral("anna.vcf"), QStringLiteral("anna"), QStringLiteral("Anna"),
                         QStringLiteral("Berg"), QString(), {u"CELL:+49 171 555 1234"_s, u"HOME:030 1234567"_s});
        contacts.addCard(QStringLiteral("juergen.vcf"), QStringLiteral("juergen"), QStringLiteral("Jürgen"),
                         QStringLiteral("Müller"), QString(), {u"WORK:0049 30 7654321"_s});
        contacts.addCard(QStringLiteral("acme.vcf"), QStringLiteral("acme"), QString(), QString(),
                         QStringLiteral("Ácme GmbH"), {u"WORK:+33 1 42 00 00 00"_s});
        // The last argument adds a raw card line, here the nickname searched for above.
        contacts.addCard(QStringLiteral("bob.vcf"), QStringLiteral("bob"), QStringLiteral("Bob"),
                         QStringLiteral("Annaberg"), QString(), {u"HOME:089 555"_s}, "NICKNAME:Bobby\r\n");
        // The index reads the prefixes of the location current when it is built.
        PhoneBook index(contacts.book);
        PhoneEntriesController controller(&index);
        controller.setFilterPredicate(ContactSearchPredicate::forSearchString(text, prefixis));
        QStringList found;
        for (const auto &entry : controller.arrangedObjects())
            found << entry->unifiedPhoneNumber;
        // Order is not checked: both lists are sorted before comparing.
        found.sort();
        numbers.sort();
        QCOMPARE(found, numbers);
    }

    void resultsFollowTheIndex()
    {
        ContactsFixture contacts;
        contacts.addCard(QStringLiteral("anna.vcf"), QStringLiteral("anna"), QStringLiteral("Anna"),
                         QStringLiteral("Berg"), QString(), {u"HOME:030 1234567"_s});
        PhoneBook index(contacts.book);
        QCoreApplication::processEvents(); // the book's watches are set up on the event loop
        PhoneEntriesController controller(&index);
        // zoe can match only once folded against Zoë; at first no card has it, so the list is
        // empty.
        controller.setFilterPredicate(ContactSearchPredicate::forSearchString(QStringLiteral("zoe"), kPrefixis));
        QVERIFY(controller.arrangedObjects().isEmpty());
        // Another program adds a person to the book.
        contacts.addCard(QStringLiteral("zoe.vcf"), QStringLiteral("zoe"), QStringLiteral("Zoë"),
                         QStringLiteral("Kahn"), QString(), {u"HOME:030 9999"_s});
        // The filter applies to entries added later without being set again; QTRY_COMPARE polls
        // until the index has picked up the new card.
        QTRY_COMPARE(controller.arrangedObjects().size(), 1);
        QCOMPARE(controller.arrangedObjects().first()->firstName, QStringLiteral("Zoë"));
    }
};

// QTEST_GUILESS_MAIN runs with a core application only, as no test here shows a widget.
QTEST_GUILESS_MAIN(TestDialRules)
#include "tst_dialrules.moc"
