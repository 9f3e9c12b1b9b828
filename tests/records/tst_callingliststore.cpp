/*
 * Qt Test cases that run the calling-list store (QVCallinglist) against a real SQLite file. They
 * cover schema creation and adoption, failure on a path where no file can be made, the bookkeeping
 * rows kept under negative profile numbers, profile and row deletion, line extraction and use from
 * several threads. Each case builds a CallinglistFixture, which supplies the store, its file path,
 * extra connections through db() and a count() helper that returns the single value of a query.
 * Rows are usually set up through the fixture, the store method under test is called, and the
 * outcome is checked with direct SQL rather than only through the store's own reads.
 */
#include "CallinglistFixture.h"
#include "CallinglistSchema.h"
#include "Clock.h"
#include "QVCallinglist.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

using namespace quorvel;
using quorvel::testing::CallinglistFixture;

// QTest runs each private slot below as a separate test case, in declaration order.
class TestCallinglistStore : public QObject
{
    Q_OBJECT

private slots:
    // Checks that a new store creates exactly the five tables and stamps the current schema
    // version, and that opening a second store on the same file keeps existing rows rather than
    // recreating the tables.
    void createsTheFiveTablesAndKeepsRowsOnReopen()
    {
        CallinglistFixture fixture;
        QVERIFY(fixture.store().isValid());
        const QStringList tables = { QStringLiteral("callinglist"), QStringLiteral("caller"), QStringLiteral("memos"),
            QStringLiteral("smartlist"), QStringLiteral("smartconditions") };
        // Each name must match exactly one table entry in sqlite_master.
        for (const QString &table : tables)
            QCOMPARE(
                fixture.count(
                    QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), { table }),
                1);
        {
            // Kept in its own block so this extra connection ends before the rows are written.
            SqliteDatabase db = fixture.db();
            QCOMPARE(CallinglistSchema::version(db), CallinglistSchema::currentVersion);
        }
        fixture.insertCall(1, 1, CallinglistFixture::local(2025, 3, 1), QStringLiteral("030111"));
        fixture.insertCaller(QStringLiteral("030111"), QStringLiteral("Anna"));

        // A second store on the same path must open as valid and leave the one call and one caller
        // in place.
        QVCallinglist again(fixture.path());
        QVERIFY(again.isValid());
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM callinglist")), 1);
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM caller")), 1);
    }

    // A file with no version and only the callinglist table is adopted: its version is raised to
    // the current one, the missing tables such as smartlist are added and its row survives. A file
    // whose version is above the current one still opens as valid and keeps its higher version.
    void adoptsAFileWithoutVersionAndLeavesANewerOneAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.db"));
        {
            // A file made before the schema carried a version: same tables, data inside.
            SqliteDatabase db(path);
            // Seven columns, matching the seven values inserted next.
            db.execute(QStringLiteral("CREATE TABLE callinglist (profile integer, callstate integer, calldate integer, "
                                      "phonenumber text, extension text, line text, duration text)"));
            db.execute(QStringLiteral("INSERT INTO callinglist VALUES (1, 1, 100, '0301', '', '', '')"));
        }
        QVCallinglist store(path);
        QVERIFY(store.isValid());
        SqliteDatabase db(path);
        QCOMPARE(CallinglistSchema::version(db), CallinglistSchema::currentVersion);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM callinglist")).toLongLong(), 1);
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'smartlist'")).toLongLong(), 1);

        // Setting user_version to 99 is read back by CallinglistSchema::version below, so this
        // makes the file look newer than currentVersion.
        db.execute(QStringLiteral("PRAGMA user_version = 99"));
        QVCallinglist newer(path);
        QVERIFY(newer.isValid());
        QCOMPARE(CallinglistSchema::version(db), 99);
    }

    // The parent "file" is created as a regular file, so nothing can be created at file/junk.db.
    // The store then reports itself invalid with a non-empty openError.
    void unusableFileGivesNoStore()
    {
        // A place where no file can be made (a damaged file is put aside instead, see
        // tst_storefaults).
        QTemporaryDir dir;
        QFile notAFolder(dir.filePath(QStringLiteral("file")));
        QVERIFY(notAFolder.open(QIODevice::WriteOnly));
        notAFolder.close();
        const QString path = dir.filePath(QStringLiteral("file/junk.db"));
        QVCallinglist store(path);
        QVERIFY(!store.isValid());
        QVERIFY(!store.openError().isEmpty());
        // Queries of a broken store answer as an empty one.
        QCOMPARE(store.getMaxProfileNumber(), 0);
        QCOMPARE(store.getCallingListRefreshDateForProfile(QStringLiteral("1")).toSecsSinceEpoch(), 0);
        // The result of this query is checked through csvList on the next line.
        store.getCallerlistForProfile(QStringLiteral("1"), 0, QString(), QString(), QString(), QString(), 50);
        QVERIFY(store.csvList().isEmpty());
    }

    // The maximum is taken over all rows, bookkeeping rows included. An empty table gives 0. A fax
    // stamp for profile "4" alone is stored under -4, so the maximum is -4. Calls of profiles 3
    // and 7 then raise it to 7.
    void maxProfileNumber()
    {
        CallinglistFixture fixture;
        QCOMPARE(fixture.store().getMaxProfileNumber(), 0);
        // A table with only bookkeeping rows answers their negative profile.
        fixture.store().updateLastDateForFaxForProfile(QStringLiteral("4"));
        QCOMPARE(fixture.store().getMaxProfileNumber(), -4);
        fixture.insertCall(3, 1, CallinglistFixture::local(2025, 1, 1), QStringLiteral("1"));
        fixture.insertCall(7, 1, CallinglistFixture::local(2025, 1, 1), QStringLiteral("1"));
        QCOMPARE(fixture.store().getMaxProfileNumber(), 7);
    }

    // Sets up profiles 2 and 5, each with three calls and one voicemail bookkeeping row. Profile 2
    // gets three smart lists with two conditions each and profile 5 gets one list with one
    // condition. There is also one memo and one caller. Deleting profile 2 must clear all of its
    // rows and lists and leave the rest.
    void deleteProfileRemovesCallsBookkeepingAndSmartLists()
    {
        CallinglistFixture fixture;
        QVCallinglist &store = fixture.store();
        for (int i = 0; i < 3; ++i) {
            fixture.insertCall(2, 1, CallinglistFixture::local(2025, 1, 1 + i), QStringLiteral("0301"));
            fixture.insertCall(5, 2, CallinglistFixture::local(2025, 1, 1 + i), QStringLiteral("0301"));
        }
        store.updateLastDateForVoicemailForProfile(QStringLiteral("2"));
        store.updateLastDateForVoicemailForProfile(QStringLiteral("5"));
        QList<qint64> lists;
        for (int i = 0; i < 3; ++i)
            lists.append(store.insertSmartList(QStringLiteral("2"), QStringLiteral("List %1").arg(i),
                { { 0, 0, QString() }, { 1, 2, QStringLiteral("x") } }));
        const qint64 otherList
            = store.insertSmartList(QStringLiteral("5"), QStringLiteral("Other"), { { 6, 2, QString() } });
        fixture.db().execute(QStringLiteral("INSERT INTO memos VALUES (2, '0301', 0, 's', 'b', 0)"));
        fixture.insertCaller(QStringLiteral("0301"), QStringLiteral("Anna"));

        store.deleteProfile(QStringLiteral("2"));

        // Covers both the three calls of profile 2 and its -2 bookkeeping row.
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile IN (2, -2)")), 0);
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = 5")), 3);
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = -5")), 1);
        for (const qint64 id : lists)
            QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM smartconditions WHERE sid = ?"), { id }), 0);
        // Only the list of profile 5 remains, and its single condition stays reachable by its id.
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM smartlist")), 1);
        QCOMPARE(store.getSmartConditionsForID(otherList).size(), 1);
        // Memos and the shared name cache stay.
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM memos")), 1);
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM caller")), 1);

        // A profile text that is no number deletes nothing (not the rows of profile 0).
        fixture.insertCall(0, 1, CallinglistFixture::local(2025, 1, 1), QStringLiteral("0300"));
        // The remaining 5 rows are the three calls of profile 5, the -5 row and the new profile 0
        // call. Any of these texts deleting something would lower the count.
        for (const QString &junk : { QString(), QStringLiteral("abc"), QStringLiteral("5 OR 1=1") })
            store.deleteProfile(junk);
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM callinglist")), 5);
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM smartlist")), 1);
    }

    // Clearing the calling list of profile 2 removes only its call rows. Its -2 bookkeeping row
    // and the call of profile 3 stay, and the calls counter's all field reads 0 afterwards.
    void deleteCallinglistKeepsBookkeepingRows()
    {
        CallinglistFixture fixture;
        fixture.insertCall(2, 1, CallinglistFixture::local(2025, 1, 1), QStringLiteral("0301"));
        fixture.insertCall(3, 1, CallinglistFixture::local(2025, 1, 1), QStringLiteral("0301"));
        fixture.store().updateLastDateForVoicemailForProfile(QStringLiteral("2"));
        fixture.store().deleteCallinglistForProfile(QStringLiteral("2"));
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = 2")), 0);
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = -2")), 1);
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = 3")), 1);
        QCOMPARE(fixture.store().callsCounter()->all, 0);
    }

    // Four threads each loop 25 times. Every repeated stamp updates one row instead of adding one,
    // so callinglist ends with four fax rows (-1 to -4) plus one shared voicemail row (-9), which
    // is 5. Each insertSmartList adds one list and one condition, so 4 × 25 = 100 of each. Lost or
    // duplicated writes would change these counts.
    void writersOnSeveralThreadsWaitForEachOther()
    {
        CallinglistFixture fixture;
        QVCallinglist &store = fixture.store();
        std::vector<std::thread> threads;
        for (int t = 1; t <= 4; ++t) {
            // The store is captured by reference. This holds because every thread is joined before
            // the test returns.
            threads.emplace_back([&store, t] {
                const QString profile = QString::number(t);
                for (int i = 0; i < 25; ++i) {
                    // All threads also stamp one shared location: still one row for it.
                    store.updateLastDateForFaxForProfile(profile);
                    store.updateLastDateForVoicemailForProfile(QStringLiteral("9"));
                    store.insertSmartList(profile, QStringLiteral("L%1").arg(i), { { 6, 2, QString() } });
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM callinglist")), 5);
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM smartlist")), 100);
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM smartconditions")), 100);
    }

    // openDatabase returns the same connection on repeated calls within a thread and a different
    // one on another thread.
    void eachThreadKeepsOneConnectionThatFollowsTheFile()
    {
        CallinglistFixture fixture;
        QVCallinglist &store = fixture.store();
        sqlite3 *mine = store.openDatabase().handle();
        QVERIFY(mine);
        QVERIFY(store.openDatabase().handle() == mine);
        sqlite3 *theirs = nullptr;
        // Joined at once, so theirs is set before it is compared. The handle is only compared and
        // never used here.
        std::thread([&] { theirs = store.openDatabase().handle(); }).join();
        QVERIFY(theirs && theirs != mine);

        // A write on the thread's connection is seen by a new connection, and the other way round.
        store.updateLastDateForFaxForProfile(QStringLiteral("1"));
        // Counted through a separate connection, so a row written on the store's connection must
        // already be visible there.
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = -1")), 1);
        fixture.insertCall(4, 1, CallinglistFixture::local(2025, 3, 1), QStringLiteral("0301"));
        QCOMPARE(store.getMaxProfileNumber(), 4);

        // The file replaced under the store (a restored copy): the store reads the new file.
        QTemporaryDir otherDir;
        const QString otherPath = otherDir.filePath(QStringLiteral("other.db"));
        {
            // A second store gives the new file the full schema. The block closes both connections
            // before the file is copied.
            QVCallinglist other(otherPath);
            QVERIFY(other.isValid());
            SqliteDatabase db(otherPath);
            db.execute(QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, "
                                      "line, duration) VALUES (7, 1, 100, '0302', '', '', '')"));
        }
        // The file is removed and a copy put at the same path. The store must then read profile 7
        // from the copy and delete from it.
        QVERIFY(QFile::remove(fixture.path()));
        QVERIFY(QFile::copy(otherPath, fixture.path()));
        QCOMPARE(store.getMaxProfileNumber(), 7);
        store.deleteProfile(QStringLiteral("7"));
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM callinglist")), 0);
    }

    // A transaction begun as exclusive is left uncommitted when its connection object goes out of
    // scope.
    void aTransactionLeftOpenDoesNotHoldTheFile()
    {
        CallinglistFixture fixture;
        QVCallinglist &store = fixture.store();
        {
            SqliteDatabase db = store.openDatabase();
            QVERIFY(db.execute(QStringLiteral("BEGIN EXCLUSIVE TRANSACTION;")));
            QVERIFY(db.execute(QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, "
                                              "extension, line, duration) VALUES (5, 1, 100, '0302', '', '', '')")));
        }
        // Another connection with a short busy time gets the file at once; the row was not kept.
        SqliteDatabase other(fixture.path(), 20);
        QVERIFY(other.execute(QStringLiteral("INSERT INTO smartlist (profile, name) VALUES (1, 'x')")));
        // Still 0, because the profile 5 row from the abandoned transaction was not kept.
        QCOMPARE(store.getMaxProfileNumber(), 0);
    }

    // A profile can be marked as updating only once at a time. A second add returns false until
    // the profile is removed, and removing one leaves the others listed.
    void oneImportPerLocation()
    {
        CallinglistFixture fixture;
        QVCallinglist &store = fixture.store();
        QVERIFY(store.addUpdatingProfile(QStringLiteral("1")));
        QVERIFY(!store.addUpdatingProfile(QStringLiteral("1")));
        QVERIFY(store.addUpdatingProfile(QStringLiteral("2")));
        store.removeUpdatingProfile(QStringLiteral("1"));
        QCOMPARE(store.updatingProfiles(), QStringList { QStringLiteral("2") });
        QVERIFY(store.addUpdatingProfile(QStringLiteral("1")));
    }

    void loadTimesAreBookkeepingRows()
    {
        CallinglistFixture fixture;
        QVCallinglist &store = fixture.store();
        // Clock starts at 1,734,000,000.5 seconds. Through the scoped clock the store's stamps
        // follow it, as the values checked below show.
        ManualClock clock(QDateTime::fromMSecsSinceEpoch(1'734'000'000'500));
        ScopedClock scoped(&clock);

        // With no bookkeeping rows, all three getters answer zero, and the refresh date is the UTC
        // epoch.
        QCOMPARE(
            store.getCallingListRefreshDateForProfile(QStringLiteral("3")), QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
        QCOMPARE(store.getLastDateForVoicemailForProfile(QStringLiteral("3")), 0);
        QCOMPARE(store.getLastDateForFaxForProfile(QStringLiteral("3")), 0);

        store.updateLastDateForVoicemailForProfile(QStringLiteral("3"));
        clock.advance(60'000);
        store.updateLastDateForFaxForProfile(QStringLiteral("3"));
        clock.advance(60'000);
        store.updateLastDateForVoicemailForProfile(QStringLiteral("3"));

        // The second voicemail stamp (start + 120 s) updated the first row in place, and the fax
        // stamp is start + 60 s. The getters return whole seconds, so 1,734,000,120.5 reads as
        // 1,734,000,120.
        QCOMPARE(store.getLastDateForVoicemailForProfile(QStringLiteral("3")), 1'734'000'120);
        QCOMPARE(store.getLastDateForFaxForProfile(QStringLiteral("3")), 1'734'000'060);
        // One row per kind, under the negative profile, with empty texts.
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = -3")), 2);
        QCOMPARE(
            fixture.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = -3 AND phonenumber = '' "
                                         "AND extension = '' AND line = '' AND duration = ''")),
            2);
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = 3")), 0);
        // The stored time keeps the fraction of a second.
        SqliteDatabase db = fixture.db();
        // The callstate 1 row carries the voicemail time, stored with its half second.
        QCOMPARE(db.scalar(QStringLiteral("SELECT calldate FROM callinglist WHERE profile = -3 AND callstate = 1"))
                     .toDouble(),
            1'734'000'120.5);

        // The refresh date is read from the bookkeeping row with callstate 0 under -3.
        db.execute(QStringLiteral("INSERT INTO callinglist VALUES (-3, 0, 1734000000, '', '', '', '')"));
        QCOMPARE(store.getCallingListRefreshDateForProfile(QStringLiteral("3")).toSecsSinceEpoch(), 1'734'000'000);
    }

    // Rows can be deleted by id or by a column and value. A column text that is compound, or that
    // names a column absent from the table (such as name in callinglist), returns false and
    // deletes nothing. A value containing a quote is still matched.
    void deleteHelpersTakeOnlyKnownColumns()
    {
        CallinglistFixture fixture;
        QVCallinglist &store = fixture.store();
        const qint64 first = fixture.insertCall(1, 1, CallinglistFixture::local(2025, 1, 1), QStringLiteral("0301"));
        fixture.insertCall(1, 1, CallinglistFixture::local(2025, 1, 2), QStringLiteral("0302"));
        fixture.insertCall(1, 1, CallinglistFixture::local(2025, 1, 3), QStringLiteral("0303"));
        fixture.insertCaller(QStringLiteral("0301"), QStringLiteral("O'Brien"));
        fixture.insertCaller(QStringLiteral("0302"), QStringLiteral("Meyer"));

        QVERIFY(store.deleteItemFromCallingListwithID(first));
        QVERIFY(store.deleteItemFromCallingListwithColumn(QStringLiteral("phonenumber"), QStringLiteral("0302")));
        QVERIFY(!store.deleteItemFromCallingListwithColumn(QStringLiteral("1=1 OR phonenumber"), QStringLiteral("x")));
        QVERIFY(!store.deleteItemFromCallingListwithColumn(QStringLiteral("name"), QStringLiteral("x")));
        // Of three calls, one was deleted by id and one by phonenumber, leaving 1.
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM callinglist")), 1);

        QVERIFY(store.deleteItemFromCallerwithColumn(QStringLiteral("name"), QStringLiteral("O'Brien")));
        QVERIFY(!store.deleteItemFromCallerwithColumn(QStringLiteral("phonenumber OR 1"), QStringLiteral("x")));
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM caller")), 1);
        // count() returns whatever single value the query yields, here Meyer's rowid.
        const qint64 meyer = fixture.count(QStringLiteral("SELECT rowid FROM caller WHERE name = 'Meyer'"));
        QVERIFY(store.deleteItemFromCallerwithID(meyer));
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM caller")), 0);
    }

    // Lines of profile 1 are reduced to their digits: "SIP: 5551" and "5551" both give 5551, which
    // is listed once. "Festnetz" has no digits and is dropped, and profile 2's "999" is not
    // included. The expected list is in ascending text order, not insertion order.
    void linesOfAProfileAsDigits()
    {
        CallinglistFixture fixture;
        const QDateTime when = CallinglistFixture::local(2025, 5, 5);
        fixture.insertCall(1, 1, when, QStringLiteral("1"), QString(), QStringLiteral("SIP: 5551"));
        fixture.insertCall(1, 1, when, QStringLiteral("2"), QString(), QStringLiteral("5551"));
        fixture.insertCall(1, 1, when, QStringLiteral("3"), QString(), QStringLiteral("Festnetz"));
        fixture.insertCall(1, 1, when, QStringLiteral("4"), QString(), QStringLiteral("0301234"));
        fixture.insertCall(2, 1, when, QStringLiteral("5"), QString(), QStringLiteral("999"));
        QCOMPARE(fixture.store().getLinesForProfile(QStringLiteral("1")),
            (QStringList { QStringLiteral("0301234"), QStringLiteral("5551") }));
    }
};

// Builds main on a QCoreApplication without a GUI. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCallinglistStore)
#include "tst_callingliststore.moc"
