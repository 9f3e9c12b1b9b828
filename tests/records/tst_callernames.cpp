/*
 * Tests how a caller's name is found for a phone number: how a number is reduced before lookup,
 * the chain that asks the store's caller cache first and the contacts book second and then caches
 * the book's answer, the reset of one cached number, and the renewal of cached names from the book
 * using a location's prefixes. Each test makes its own ContactsFixture for cards and its own
 * Store, so cards and database rows never cross tests. Only the default NotificationCenter is
 * shared, and observers are registered with a local QObject as context. Store reads and writes the
 * callinglist and caller tables with its own SQL, so the checks see what reached the database and
 * not only what the store's methods report.
 */
#include "CallerNames.h"
#include "ContactsFixture.h"
#include "NotificationCenter.h"
#include "QVCallinglist.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {

// Gives each test one store in a fresh temporary folder that goes away with the struct.
struct Store
{
    QTemporaryDir dir;
    // Relies on dir being declared first: members are initialized in declaration order, so the
    // folder exists when its path is taken for the database file.
    QVCallinglist store{dir.filePath(QStringLiteral("Quorvel.db"))};

    // Only profile and number vary, passed as bound values; state, date, extension, line and
    // duration are fixed, which is all the renewal needs to pick the numbers it looks up.
    void addCall(qint64 profile, const QString &number)
    {
        SqliteDatabase db = store.openDatabase();
        QVERIFY(db.execute(QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, "
                                          "line, duration) VALUES (?, 1, 1700000000, ?, '1', '123', '0:01')"),
                           {profile, number}));
    }
    // Counts cache rows for one exact number, so an empty string counts only rows stored with an
    // empty number, such as the stray row that renewal inserts.
    int rows(const QString &number)
    {
        SqliteDatabase db = store.openDatabase();
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM caller WHERE phonenumber = ?"), {number}).toInt();
    }
    int allRows()
    {
        SqliteDatabase db = store.openDatabase();
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM caller")).toInt();
    }
};

} // namespace

class TestCallerNames : public QObject
{
    Q_OBJECT

private slots:
    void lookupNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("looked");
        QTest::newRow("plain") << "0301234" << "0301234";
        QTest::newRow("empty") << "" << "";
        // The rows show the reduction rules: brackets, spaces and dashes go even with an unmatched
        // closing bracket, a bracketed word after the number is dropped, and an opening bracket
        // that never closes leaves nothing.
        QTest::newRow("in brackets") << "(030) 12-34)" << "0301234";
        QTest::newRow("enclosed") << "(0301234)" << "0301234";
        QTest::newRow("word after") << "030 1234 (Büro)" << "0301234";
        QTest::newRow("open bracket only") << "(030 1234" << "";
    }

    void lookupNumber()
    {
        QFETCH(QString, number);
        QFETCH(QString, looked);
        QCOMPARE(CallerNames::lookupNumber(number), looked);
    }

    void chain()
    {
        ContactsFixture f;
        Store s;
        QVERIFY(s.store.isValid());
        f.addCard(QStringLiteral("a.vcf"), QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Berg"), {},
                  {QStringLiteral("CELL:+49 30 1234")});
        // The expected triple is id, full name and label: given and family name are joined with a
        // space, and the card's CELL entry comes back labelled mobile.
        const ContactTriple anna{QStringLiteral("anna"), QStringLiteral("Anna Berg"), QStringLiteral("mobile")};

        // Unknown to the cache, known to the book: answered and cached with id and label.
        QCOMPARE(CallerNames::searchNameForPhonenumber(QStringLiteral("0301234"), &s.store), anna);
        // Asks the cache directly, so the lookup before it is shown to have written the book's
        // answer, id and label included.
        QCOMPARE(s.store.searchCallerNameForPhoneNumber(QStringLiteral("0301234")), anna);
        // The bracketed form meets the same entry, so the number is reduced before either source
        // is asked.
        QCOMPARE(CallerNames::searchNameForPhonenumber(QStringLiteral("(0301234)"), &s.store), anna);

        // The second lookup answers from the cache, even when the book has changed.
        f.addCard(QStringLiteral("a.vcf"), QStringLiteral("anna"), QStringLiteral("Anne"), QStringLiteral("Berg"), {},
                  {QStringLiteral("CELL:+49 30 1234")});
        // The card now says Anne and the book has reloaded it, so an answer of Anna below can only
        // come from the cache.
        f.book->reload();
        QCOMPARE(CallerNames::searchNameForPhonenumber(QStringLiteral("0301234"), &s.store), anna);

        // After a reset the book is asked again.
        int reloads = 0;
        QObject context;
        // The observer checks that the store itself posts the notification and counts it, so the
        // reset below is shown to post exactly one.
        NotificationCenter::defaultCenter().addObserver(QStringLiteral("RELOADCALLINGLIST"), &context, [&](QObject *sender) {
            QCOMPARE(sender, &s.store);
            ++reloads;
        });
        s.store.resetCallerNamesForNumber(QStringLiteral("0301234"));
        QCOMPARE(reloads, 1);
        QCOMPARE(CallerNames::searchNameForPhonenumber(QStringLiteral("0301234"), &s.store).name, QStringLiteral("Anne Berg"));
        // One row, not two: the lookup after the reset cached the new name in place of the removed
        // one.
        QCOMPARE(s.rows(QStringLiteral("0301234")), 1);

        // Names from elsewhere (the router's list, reverse search) win over the book.
        QVERIFY(s.store.insertCallerWithName(QStringLiteral("From router"), QStringLiteral("0301234"), {}, {}));
        // Still one row: inserting a name for a cached number replaces its row instead of adding
        // one.
        QCOMPARE(s.rows(QStringLiteral("0301234")), 1);
        // No id and no label, since the name was inserted with empty ones; the cache answers
        // before the book, which still knows the number.
        QCOMPARE(CallerNames::searchNameForPhonenumber(QStringLiteral("0301234"), &s.store),
                 (ContactTriple{QString(), QStringLiteral("From router"), QString()}));

        // Nobody: three empty texts, nothing cached.
        QVERIFY(CallerNames::searchNameForPhonenumber(QStringLiteral("0409999"), &s.store).isEmpty());
        QCOMPARE(s.rows(QStringLiteral("0409999")), 0);
        // For a number never cached the store's search gives an empty result, not a triple of
        // empty texts.
        QVERIFY(!s.store.searchCallerNameForPhoneNumber(QStringLiteral("0409999")));
    }

    void emptyNumbers()
    {
        ContactsFixture f;
        Store s;
        // A card whose number cleans to nothing must not name callers without a number.
        f.addCard(QStringLiteral("a.vcf"), QStringLiteral("a"), QStringLiteral("Empty"), {}, {}, {QStringLiteral("HOME:( )")});
        // The card's HOME entry also reduces to nothing; the empty result shows that an empty
        // number matches no card.
        QVERIFY(CallerNames::searchNameForPhonenumber(QString(), &s.store).isEmpty());
        // An unclosed bracket reduces to nothing, as lookupNumber_data shows, so this reaches the
        // empty case through the reduction.
        QVERIFY(CallerNames::searchNameForPhonenumber(QStringLiteral("(030 1234"), &s.store).isEmpty());
        // The store refuses a name for an empty number, and the count below shows nothing reached
        // the table.
        QVERIFY(!s.store.insertCallerWithName(QStringLiteral("x"), QString(), {}, {}));
        QCOMPARE(s.allRows(), 0);
    }

    void withoutStore()
    {
        ContactsFixture f;
        f.addCard(QStringLiteral("a.vcf"), QStringLiteral("a"), QStringLiteral("A"), {}, {}, {QStringLiteral("HOME:030 1")});
        // With a null store only the book answers; its HOME entry written with a space is found by
        // the number without one.
        QCOMPARE(CallerNames::searchNameForPhonenumber(QStringLiteral("0301"), nullptr).abid, QStringLiteral("a"));
    }

    void renewal()
    {
        ContactsFixture f;
        Store s;
        f.addCard(QStringLiteral("a.vcf"), QStringLiteral("obrien"), QStringLiteral("Seán"), QStringLiteral("O'Brien"), {},
                  {QStringLiteral("HOME:+49 30 111"), QStringLiteral("WORK:222")});
        f.addCard(QStringLiteral("b.vcf"), QStringLiteral("b"), QStringLiteral("Bert"), {}, {}, {QStringLiteral("CELL:0171 333")});
        // Two calls of one number: renewal must still leave a single cache row for it.
        s.addCall(1, QStringLiteral("030111"));
        s.addCall(1, QStringLiteral("030111"));
        s.addCall(1, QStringLiteral("0171333"));
        // Unknown to the book and named only by the insert below; renewal must keep that name.
        s.addCall(1, QStringLiteral("0305555"));
        // A call without a number, next to the stray empty-number row inserted below; renewal must
        // leave no row for an empty number.
        s.addCall(1, QString());
        // Profile 2's call matches the card's WORK entry, but renewal for the active profile 1
        // must not cache it.
        s.addCall(2, QStringLiteral("222"));
        QVERIFY(s.store.insertCallerWithName(QStringLiteral("Old name"), QStringLiteral("030111"), {}, {}));
        QVERIFY(s.store.insertCallerWithName(QStringLiteral("Reverse search"), QStringLiteral("0305555"), {}, {}));
        {
            SqliteDatabase db = s.store.openDatabase();
            QVERIFY(db.execute(QStringLiteral("INSERT INTO caller (phonenumber, name, abid, label) VALUES ('', 'stray', '', '')")));
        }
        auto prefs = std::make_shared<QVPreferences>();
        prefs->setActiveProfile(QStringLiteral("1"));

        // Without prefixes nothing happens.
        int reloads = 0;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(QStringLiteral("RELOADCALLINGLIST"), &context, [&](QObject *) { ++reloads; });
        // Two entries are too few for the renewal to run: no reload is posted and the old name
        // stays.
        prefs->setPrefixis({QStringLiteral("00"), QStringLiteral("49")});
        s.store.updateCallerNamesUsePreferences(prefs);
        QCOMPARE(reloads, 0);
        QCOMPARE(s.store.searchCallerNameForPhoneNumber(QStringLiteral("030111"))->name, QStringLiteral("Old name"));

        // With four entries the card's +49 30 111 matches the stored 030111, so the renewal
        // replaces the cached name and posts one reload.
        prefs->setPrefixis({QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30")});
        s.store.updateCallerNamesUsePreferences(prefs);
        QCOMPARE(reloads, 1);
        // Label home comes from the card's HOME entry; the apostrophe and the accented letter in
        // the name pass through unchanged.
        QCOMPARE(s.store.searchCallerNameForPhoneNumber(QStringLiteral("030111")),
                 (ContactTriple{QStringLiteral("obrien"), QStringLiteral("Seán O'Brien"), QStringLiteral("home")}));
        QCOMPARE(s.store.searchCallerNameForPhoneNumber(QStringLiteral("0171333")),
                 (ContactTriple{QStringLiteral("b"), QStringLiteral("Bert"), QStringLiteral("mobile")}));
        // Numbers the book does not know keep their names; other locations' numbers are not asked.
        QCOMPARE(s.store.searchCallerNameForPhoneNumber(QStringLiteral("0305555"))->name, QStringLiteral("Reverse search"));
        QVERIFY(!s.store.searchCallerNameForPhoneNumber(QStringLiteral("222")));
        QCOMPARE(s.rows(QString()), 0);
        QCOMPARE(s.rows(QStringLiteral("030111")), 1);
    }

    void quotesStayValues()
    {
        Store s;
        // The number holds a quote, a statement separator and a comment marker; stored and
        // searched as a bound value, it is matched as one literal text.
        const QString hostile = QStringLiteral("0301'); DELETE FROM caller; --");
        QVERIFY(s.store.insertCallerWithName(QStringLiteral("Keep"), QStringLiteral("0302"), {}, {}));
        QVERIFY(s.store.insertCallerWithName(QStringLiteral("D'Arcy"), hostile, {}, {}));
        QCOMPARE(s.store.searchCallerNameForPhoneNumber(hostile)->name, QStringLiteral("D'Arcy"));
        s.store.resetCallerNamesForNumber(hostile);
        QVERIFY(!s.store.searchCallerNameForPhoneNumber(hostile));
        // The other row survives both the insert and the reset, so the text after the quote was
        // never run as a statement.
        QCOMPARE(s.store.searchCallerNameForPhoneNumber(QStringLiteral("0302"))->name, QStringLiteral("Keep"));
    }
};

QTEST_GUILESS_MAIN(TestCallerNames)
#include "tst_callernames.moc"
