// Memos and the recent callers, on a real store file.
#include "CallMemos.h"
#include "CallinglistFixture.h"
#include "NotificationCenter.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "UserDefaults.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// The profile id used by every test here; memos and calls stored under any other id, such as "2",
// must not appear in its results.
const QString P = QStringLiteral("1");

// Reduces memo rows to their subjects in order, so one comparison checks both which rows came back
// and their sequence.
QStringList subjects(const QList<MemoRow> &rows)
{
    QStringList list;
    for (const MemoRow &row : rows)
        list << row.subject;
    return list;
}

// Joins each entry's number and kind with a slash, e.g. "0308/missed", so one list checks numbers,
// kinds and order together.
QStringList numbersOf(const QList<RecentCallEntry> &entries)
{
    QStringList list;
    for (const RecentCallEntry &entry : entries)
        list << entry.phoneNumber + QLatin1Char('/') + entry.kind;
    return list;
}

} // namespace

class TestCallMemos : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test: installs profile 1's preferences with the dd.MM.yyyy HH:mm format,
    // which the "date as shown" search row relies on, and removes the stored outgoing calls so
    // each test starts with none.
    void init()
    {
        auto location = QVPreferences::initWithProfileID(1);
        location->setDateFormatString(QStringLiteral("dd.MM.yyyy HH:mm"));
        QVPreferencesManager::sharedManager().setCurrentPreferences(location);
        UserDefaults::standard().remove(QStringLiteral("OutgoingCalls"));
    }

    // Drops the current preferences after each test so the next one starts from its own init.
    void cleanup() { QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr); }

    // Five saves: three for profile P, one for profile "2", and one with neither subject nor body,
    // which returns -1. P's list therefore holds three rows ordered by call date, newest first:
    // day 3, day 2, day 1.
    void memosNewestFirstWithCachedNames()
    {
        CallinglistFixture f;
        // Only 0301 has a cached caller, so only the oldest memo carries a name and the caller's
        // two other cached fields.
        f.insertCaller(QStringLiteral("0301"), QStringLiteral("Erika"), QStringLiteral("ab-1"), QStringLiteral("work"));
        const qint64 one = CallMemos::setMemoForProfile(f.store(), P, QStringLiteral("0301"),
            CallinglistFixture::local(2026, 12, 1), QStringLiteral("one"), QStringLiteral("body one"));
        CallMemos::setMemoForProfile(
            f.store(), P, QStringLiteral("0302"), CallinglistFixture::local(2026, 12, 3), QStringLiteral("three"), {});
        CallMemos::setMemoForProfile(
            f.store(), P, QStringLiteral("0303"), CallinglistFixture::local(2026, 12, 2), {}, QStringLiteral("b"));
        CallMemos::setMemoForProfile(f.store(), QStringLiteral("2"), QStringLiteral("0304"),
            CallinglistFixture::local(2026, 12, 4), QStringLiteral("other location"), {});
        QCOMPARE(CallMemos::setMemoForProfile(
                     f.store(), P, QStringLiteral("0305"), CallinglistFixture::local(2026, 12, 5), {}, {}),
            qint64(-1));

        const QList<MemoRow> rows = CallMemos::getMemosForProfile(f.store(), P);
        QCOMPARE(subjects(rows), strings({ "three", "", "one" }));
        // A list row's fields in order: subject, number, call date, cached name, row id.
        QCOMPARE(rows.last().toList(),
            QVariantList({ QStringLiteral("one"), QStringLiteral("0301"), CallinglistFixture::local(2026, 12, 1),
                QStringLiteral("Erika"), one }));
        // 0302 has no cached caller, so its name comes back empty.
        QCOMPARE(rows.first().name, QString());

        // The detail row inserts the body after the subject and adds the caller's two other cached
        // fields between the name and the row id.
        const MemoDetailRow detail = CallMemos::getDetailMemoWithID(f.store(), one);
        QCOMPARE(detail.toList(),
            QVariantList({ QStringLiteral("one"), QStringLiteral("body one"), QStringLiteral("0301"),
                CallinglistFixture::local(2026, 12, 1), QStringLiteral("Erika"), QStringLiteral("ab-1"),
                QStringLiteral("work"), one }));
        // A freshly saved memo reads 0 in its category column.
        QCOMPARE(f.count(QStringLiteral("SELECT category FROM memos WHERE rowid = ?"), { one }), 0);
    }

    // Another program (the sqlite3 shell) holds the store's write lock: a memo saved on the main
    // thread fails at once as busy, naming the lock, instead of freezing the windows; once the lock
    // is let go the same memo is saved.
    void memoWhileAnotherProgramHoldsTheLock()
    {
        CallinglistFixture f;
        const qint64 id = CallMemos::setMemoForProfile(f.store(), P, QStringLiteral("0301"),
            CallinglistFixture::local(2026, 12, 1), QStringLiteral("s"), QStringLiteral("b"));
        // The first memo is saved before the shell starts, so there is a row to update while the
        // lock is held.
        QVERIFY(id > 0);
        QProcess shell;
        // The shell reads commands from standard input; BEGIN IMMEDIATE takes the write lock and
        // the uncommitted UPDATE keeps it until the ROLLBACK sent below.
        shell.start(QStringLiteral("sqlite3"), { f.path() });
        QVERIFY(shell.waitForStarted());
        shell.write("BEGIN IMMEDIATE;\nUPDATE memos SET subject = 'shell';\n");
        // Waits for the lock to be held (a writer of no patience fails while it is).
        QTRY_VERIFY(!SqliteDatabase(f.path(), 0).execute(QStringLiteral("BEGIN IMMEDIATE")));

        // Times both failing saves together.
        QElapsedTimer timer;
        timer.start();
        // Out-parameters: busy is set when the failure comes from the lock, and why receives the
        // message.
        QString why;
        bool busy = false;
        QCOMPARE(CallMemos::setMemoForProfile(f.store(), P, QStringLiteral("0302"), CallinglistFixture::local(2026, 12, 2),
                     QStringLiteral("new"), QStringLiteral("text"), &why, &busy),
            qint64(-1));
        QVERIFY(busy);
        // The update path reports the lock in the same way, returning false with busy set.
        QVERIFY(!CallMemos::updateMemoWithID(f.store(), id, QStringLiteral("s2"), QStringLiteral("b2"), &why, &busy));
        QVERIFY(busy);
        qInfo("two memo saves on the main thread under the shell's lock returned after %lld ms", timer.elapsed());
        // Bounds a hang (the lock's full wait is half a minute for each), not a speed.
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
        // A worker thread still waits for the lock as long as it needs: its save lands once the
        // lock is let go, where the main thread's failed.
        std::atomic<qint64> stored { 0 };
        // The worker starts while the shell still holds the lock, so a positive id in stored
        // afterwards shows it waited; stored is atomic because the worker writes it and the main
        // thread reads it.
        std::unique_ptr<QThread> worker(QThread::create([&] {
            stored = CallMemos::setMemoForProfile(f.store(), P, QStringLiteral("0303"),
                CallinglistFixture::local(2026, 12, 3), QStringLiteral("later"), QString());
        }));
        worker->start();

        // ".quit" ends the shell, and closing the write channel also ends its input, so
        // waitForFinished can return.
        shell.write("ROLLBACK;\n.quit\n");
        shell.closeWriteChannel();
        QVERIFY(shell.waitForFinished(quorvel::test::hangMs));
        QVERIFY(worker->wait(quorvel::test::hangMs));
        QVERIFY(stored > 0);
        // With the lock released the same update succeeds and busy is reset to false.
        QVERIFY(CallMemos::updateMemoWithID(f.store(), id, QStringLiteral("s2"), QStringLiteral("b2"), &why, &busy));
        QVERIFY(!busy);
        QCOMPARE(CallMemos::getDetailMemoWithID(f.store(), id).subject, QStringLiteral("s2"));
    }

    void editAndDelete()
    {
        CallinglistFixture f;
        const qint64 id = CallMemos::setMemoForProfile(f.store(), P, QStringLiteral("0301"),
            CallinglistFixture::local(2026, 12, 1), QStringLiteral("s"), QStringLiteral("b"));
        QVERIFY(id > 0);
        // Apostrophes in both subject and body must come back unchanged.
        QVERIFY(CallMemos::updateMemoWithID(f.store(), id, QStringLiteral("it's new"), QStringLiteral("b'2")));
        QCOMPARE(CallMemos::getDetailMemoWithID(f.store(), id).subject, QStringLiteral("it's new"));
        QCOMPARE(CallMemos::getDetailMemoWithID(f.store(), id).body, QStringLiteral("b'2"));
        // Unknown row ids change nothing.
        CallMemos::updateMemoWithID(f.store(), id + 100, QStringLiteral("x"), QStringLiteral("y"));
        CallMemos::deleteMemoWithID(f.store(), id + 100);
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM memos")), 1);
        QVERIFY(!CallMemos::getDetailMemoWithID(f.store(), id + 100).isValid());
        QVERIFY(CallMemos::getDetailMemoWithID(f.store(), id + 100).toList().isEmpty());
        // Deleting the real id reports true and leaves the table empty.
        QVERIFY(CallMemos::deleteMemoWithID(f.store(), id));
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM memos")), 0);
    }

    void search_data()
    {
        // An empty column searches every field; a named column limits the match to that field.
        // Text that is not a known column name still searches everything, as the "1=1 OR
        // memos.body" row shows by returning only the Meyer memo.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("number") << "0301" << "" << strings({ "Pizza" });
        QTest::newRow("subject") << "Pizz" << "" << strings({ "Pizza" });
        QTest::newRow("body") << "tomorrow" << "" << strings({ "Call back" });
        QTest::newRow("cached name") << "Meyer" << "" << strings({ "Call back" });
        // Matches the call date as shown in the format set in init, so "02.12.2026 18:" hits only
        // the memo at 18:30.
        QTest::newRow("date as shown") << "02.12.2026 18:" << "" << strings({ "Call back" });
        QTest::newRow("apostrophe") << "O'Brien" << "" << strings({ "O'Brien's order" });
        // The percent sign is matched as a character, so only the subject containing "100%" is
        // found.
        QTest::newRow("percent is literal") << "100%" << "" << strings({ "100% sure" });
        QTest::newRow("in one column") << "0302" << "memos.phonenumber" << strings({ "Call back" });
        QTest::newRow("not in that column") << "Meyer" << "memos.subject" << QStringList();
        QTest::newRow("name column") << "Meyer" << "caller.name" << strings({ "Call back" });
        QTest::newRow("unknown column searches all") << "Meyer" << "1=1 OR memos.body" << strings({ "Call back" });
        // Empty text returns all of profile P's memos, newest call date first: days 4, 3, 2, 1;
        // the profile "2" memo stays out.
        QTest::newRow("empty text matches all") << ""
                                                << "" << strings({ "100% sure", "O'Brien's order", "Call back", "Pizza" });
    }

    // Both search functions run over the same data and must return the same subjects in the same
    // order.
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QString, column);
        QFETCH(QStringList, expected);
        CallinglistFixture f;
        f.insertCaller(QStringLiteral("0302"), QStringLiteral("Hans Meyer"));
        CallMemos::setMemoForProfile(f.store(), P, QStringLiteral("0301"), CallinglistFixture::local(2026, 12, 1),
            QStringLiteral("Pizza"), QStringLiteral("order"));
        CallMemos::setMemoForProfile(f.store(), P, QStringLiteral("0302"),
            CallinglistFixture::local(2026, 12, 2, 18, 30), QStringLiteral("Call back"), QStringLiteral("tomorrow"));
        CallMemos::setMemoForProfile(f.store(), P, QStringLiteral("0303"), CallinglistFixture::local(2026, 12, 3),
            QStringLiteral("O'Brien's order"), QString());
        CallMemos::setMemoForProfile(f.store(), P, QStringLiteral("0304"), CallinglistFixture::local(2026, 12, 4),
            QStringLiteral("100% sure"), QString());
        // A profile "2" memo on Meyer's number; the name and column rows finding only "Call back"
        // show it is left out.
        CallMemos::setMemoForProfile(f.store(), QStringLiteral("2"), QStringLiteral("0302"),
            CallinglistFixture::local(2026, 12, 5), QStringLiteral("Meyer elsewhere"), QString());

        QCOMPARE(subjects(CallMemos::searchMemosForProfile(f.store(), P, text, column)), expected);
        const QList<QVariantMap> records = CallMemos::searchMemosAsDictionaryForProfile(f.store(), P, text, column);
        QStringList recordSubjects;
        for (const QVariantMap &record : records)
            recordSubjects << record.value(QStringLiteral("subject")).toString();
        QCOMPARE(recordSubjects, expected);
    }

    // The dictionary form: keys are lower-case field names, the call date stays a date value, and
    // the row id is a string rather than a number.
    void memoRecordForScripts()
    {
        CallinglistFixture f;
        f.insertCaller(QStringLiteral("0302"), QStringLiteral("Hans Meyer"));
        const qint64 id = CallMemos::setMemoForProfile(f.store(), P, QStringLiteral("0302"),
            CallinglistFixture::local(2026, 12, 2), QStringLiteral("s"), QStringLiteral("b"));
        const QList<QVariantMap> records = CallMemos::searchMemosAsDictionaryForProfile(f.store(), P, {}, {});
        QCOMPARE(records.size(), 1);
        const QVariantMap expected = {
            { QStringLiteral("subject"), QStringLiteral("s") },
            { QStringLiteral("body"), QStringLiteral("b") },
            { QStringLiteral("phonenumber"), QStringLiteral("0302") },
            { QStringLiteral("calldate"), CallinglistFixture::local(2026, 12, 2) },
            { QStringLiteral("name"), QStringLiteral("Hans Meyer") },
            { QStringLiteral("rowid"), QString::number(id) },
        };
        QCOMPARE(records.first(), expected);
    }

    void recentCalls_data()
    {
        // Each exclusion is a list whose first element is the number, in the same shape as a
        // stored outgoing call; the other three fields are left empty.
        QTest::addColumn<QVariantList>("exclude");
        QTest::addColumn<QStringList>("expected");
        // Incoming numbers come first, newest call first and up to five of them (0300 on day 20,
        // then 0306 down to 0303), followed by the missed-only numbers, newest first: 0309 on day
        // 19, then 0308 on day 18.
        QTest::newRow("no exclusions") << QVariantList()
                                       << strings({ "0300/in", "0306/in", "0305/in", "0304/in", "0303/in",
                                              "0309/missed", "0308/missed" });
        // Leaving out 0300 lets 0302 move up into the five incoming entries, leaving out 0309
        // keeps 0308 as the only missed one, and "0'1" matches no call but must not break the
        // query.
        QTest::newRow("outgoing numbers left out")
            << QVariantList({ QVariantList({ QStringLiteral("0300"), QString(), QString(), QString() }),
                   QVariantList({ QStringLiteral("0309"), QString(), QString(), QString() }),
                   QVariantList({ QStringLiteral("0'1"), QString(), QString(), QString() }) })
            << strings({ "0306/in", "0305/in", "0304/in", "0303/in", "0302/in", "0308/missed" });
    }

    void recentCalls()
    {
        QFETCH(QVariantList, exclude);
        QFETCH(QStringList, expected);
        CallinglistFixture f;
        // A frequent caller: many old calls and the newest incoming call of all.
        for (int day = 1; day <= 8; ++day)
            f.insertCall(1, 1, CallinglistFixture::local(2026, 11, day), QStringLiteral("0300"));
        // Day 20 is the latest incoming call of any number, so 0300 leads despite its many older
        // calls and still appears only once.
        f.insertCall(1, 1, CallinglistFixture::local(2026, 12, 20), QStringLiteral("0300"));
        // Numbers 0302 to 0306 on days 12 to 16, one incoming call each.
        for (int i = 2; i <= 6; ++i)
            f.insertCall(1, 1, CallinglistFixture::local(2026, 12, 10 + i), QStringLiteral("030%1").arg(i));
        // Missed: one number also answered (comes only as "in"), two only missed.
        f.insertCall(1, 2, CallinglistFixture::local(2026, 12, 21), QStringLiteral("0306"));
        f.insertCall(1, 2, CallinglistFixture::local(2026, 12, 18), QStringLiteral("0308"));
        f.insertCall(1, 2, CallinglistFixture::local(2026, 12, 19), QStringLiteral("0309"));
        // A missed call without a number produces no entry.
        f.insertCall(1, 2, CallinglistFixture::local(2026, 12, 22), QString());
        // A call of state 3, the outgoing state in the statistics tests, is not listed.
        f.insertCall(1, 3, CallinglistFixture::local(2026, 12, 23), QStringLiteral("0310"));
        // A call under location 2 stays out of profile P's list.
        f.insertCall(2, 1, CallinglistFixture::local(2026, 12, 23), QStringLiteral("0311"));
        // The caller is cached after the calls are inserted; the first entry still carries its
        // name and the two other cached fields.
        f.insertCaller(QStringLiteral("0300"), QStringLiteral("Frequent"), QStringLiteral("ab"), QStringLiteral("home"));

        const QList<RecentCallEntry> entries = CallMemos::getLastRecentCallsForProfile(f.store(), P, exclude);
        QCOMPARE(numbersOf(entries), expected);
        if (exclude.isEmpty()) {
            QCOMPARE(entries.first(),
                (RecentCallEntry { QStringLiteral("0300"), QStringLiteral("Frequent"), QStringLiteral("ab"),
                    QStringLiteral("home"), QStringLiteral("in") }));
        }
    }

    // 0302 has only missed calls and no incoming one, yet the outgoing list still removes it,
    // leaving 0301 alone.
    void missedWithoutIncomingStillLeavesOutOutgoing()
    {
        CallinglistFixture f;
        f.insertCall(1, 2, CallinglistFixture::local(2026, 12, 1), QStringLiteral("0301"));
        f.insertCall(1, 2, CallinglistFixture::local(2026, 12, 2), QStringLiteral("0302"));
        // One entry holding a list; written out, since "{ QVariantList(...) }" is a copy of the
        // inner list for clang and a list of one for gcc.
        QVariantList outgoing;
        outgoing.append(QVariant(QVariantList { QStringLiteral("0302"), QString(), QString(), QString() }));
        QCOMPARE(numbersOf(CallMemos::getLastRecentCallsForProfile(f.store(), P, outgoing)), strings({ "0301/missed" }));
    }

    // The first loop writes maximumOutgoingCalls + 2 distinct numbers, then 0301 with a contact:
    // maximumOutgoingCalls + 3 entries in all. The list is capped, newest first, so the three
    // oldest (030, 031, 032) drop out and 033 ends up last.
    void outgoingCalls()
    {
        QObject context;
        int posted = 0;
        // Counts REFRESHLATESTCALLSMENU posts; each write is expected to post once.
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("REFRESHLATESTCALLSMENU"), &context, [&posted](QObject *) { ++posted; });
        const QStringList contact = { QStringLiteral("ab-1"), QStringLiteral("Erika"), QStringLiteral("work") };
        for (int i = 0; i < CallMemos::maximumOutgoingCalls + 2; ++i)
            CallMemos::writeOutgoingCallWithNumber(QStringLiteral("03%1").arg(i), {});
        CallMemos::writeOutgoingCallWithNumber(QStringLiteral("0301"), contact);
        QVariantList calls = UserDefaults::standard().value(QStringLiteral("OutgoingCalls")).toList();
        QCOMPARE(calls.size(), CallMemos::maximumOutgoingCalls);
        // A stored entry is number, name, id, type, while the contact passed in is ordered id,
        // name, type.
        QCOMPARE(calls.first().toList(),
            QVariantList({ QStringLiteral("0301"), QStringLiteral("Erika"), QStringLiteral("ab-1"),
                QStringLiteral("work") }));
        QCOMPARE(calls.last().toList().first().toString(), QStringLiteral("033"));
        // The same number with the same contact again moves to the front.
        CallMemos::writeOutgoingCallWithNumber(QStringLiteral("0311"), {});
        // Writing 0301 with the same contact again puts it back at the front instead of adding it
        // twice, so the size stays at the cap and 0311 becomes second.
        CallMemos::writeOutgoingCallWithNumber(QStringLiteral("0301"), contact);
        calls = UserDefaults::standard().value(QStringLiteral("OutgoingCalls")).toList();
        QCOMPARE(calls.size(), CallMemos::maximumOutgoingCalls);
        QCOMPARE(calls.at(0).toList().first().toString(), QStringLiteral("0301"));
        QCOMPARE(calls.at(1).toList().first().toString(), QStringLiteral("0311"));
        // One post per write: maximumOutgoingCalls + 2 in the loop, one for the contact call, then
        // two more.
        QCOMPARE(posted, CallMemos::maximumOutgoingCalls + 5);
    }
};

QTEST_MAIN(TestCallMemos)
#include "tst_callmemos.moc"
