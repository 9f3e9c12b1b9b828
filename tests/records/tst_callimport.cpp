// The call-list import against the router simulator and against real files.
#include "CallListImport.h"
#include "CallinglistFixture.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "QVCallinglist.h"
#include "QVPreferencesManager.h"
#include "RouterFixture.h"
#include "RouterOutage.h"
#include "ShownNotices.h"
#include "StatementTrace.h"
#include "UserDefaults.h"

#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

using namespace quorvel;
using quorvel::test::ShownNotices;
using namespace quorvel::testing;
using quorvel::fakebox::CallListEntry;
using quorvel::fakebox::FailureMode;
using quorvel::fakebox::FakeBoxConfig;
using quorvel::fakebox::FirmwareKind;

namespace {

const QString kAddress = QStringLiteral("127.0.10.1");
// With the last two entries a local number gets 0 and area 30, so 1234567 from a file is stored as
// 0301234567; tests that pass only three entries leave the area code out.
const QStringList kPrefixis = { QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30") };

// Builds one router list line; every line gets the extension Kitchen, and duration and own number
// default to 0:01 and 987654.
CallListEntry entry(const char *type, const char *date, const char *name, const char *number,
    const char *duration = "0:01", const char *line = "987654")
{
    return { QString::fromUtf8(type), QString::fromUtf8(date), QString::fromUtf8(name), QString::fromUtf8(number),
        QStringLiteral("Kitchen"), QString::fromUtf8(line), QString::fromUtf8(duration) };
}

// The store file's bytes: an import that writes nothing leaves them as they were.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts from the demo configuration and replaces the firmware, the list and how many lines each
// chunk of the answer carries; one line per chunk makes the import join lines from many chunks.
FakeBoxConfig boxWith(FirmwareKind firmware, const QList<CallListEntry> &calls, int chunkLines = 1)
{
    FakeBoxConfig config = FakeBoxConfig::demo();
    config.firmware = firmware;
    config.callList = calls;
    config.callListChunkLines = chunkLines;
    return config;
}

// One stored call, its columns as storedCalls reads them back.
struct StoredCall
{
    int state;
    QString date;
    QString number;
    QString extension;
    QString line;
    QString duration;
};

// The calls of profile 1, newest first, with their dates written as the router writes them.
QList<StoredCall> storedCalls(CallinglistFixture &store)
{
    QList<StoredCall> calls;
    SqliteDatabase db = store.db();
    // Calls of the same minute keep insertion order by rowid, which the expected lists rely on;
    // the date is formatted in local time with a two-digit year, so a line written with four
    // digits reads back in the short form.
    SqliteStatement select = db.prepare(QStringLiteral(
        "SELECT * FROM callinglist WHERE profile = 1 ORDER BY calldate DESC, rowid ASC"));
    while (select.step() == SqliteStatement::Step::Row) {
        calls.append({ int(select.int64("callstate")),
            QDateTime::fromSecsSinceEpoch(select.int64("calldate")).toString(QStringLiteral("dd.MM.yy HH:mm")),
            select.text("phonenumber"), select.text("extension"), select.text("line"), select.text("duration") });
    }
    return calls;
}

// Gives an empty text when the number has no cache row, since the scalar is then null.
QString cachedName(CallinglistFixture &store, const QString &number)
{
    SqliteDatabase db = store.db();
    return db.scalar(QStringLiteral("SELECT name FROM caller WHERE phonenumber = ?"), { number }).toString();
}

// Records the three list notifications in the order they are posted and removes its observers by
// id when destroyed, so a recorder never sees another test's notifications. Its lambdas capture
// this and it holds a QObject, so it can be neither copied nor moved.
class NotificationRecorder
{
public:
    NotificationRecorder()
    {
        for (const QString &name : { QStringLiteral("RELOADCALLINGLIST"), QStringLiteral("RELOADABFAXLIST"),
                 QStringLiteral("REFRESHLATESTCALLSMENU") }) {
            m_ids.append(NotificationCenter::defaultCenter().addObserver(
                name, &m_context, [this, name](QObject *) { names.append(name); }));
        }
    }
    ~NotificationRecorder()
    {
        for (const quint64 id : m_ids)
            NotificationCenter::defaultCenter().removeObserver(id);
    }
    QStringList names;

private:
    QObject m_context;
    QList<quint64> m_ids;
};

} // namespace

// Needed so QList<CallListEntry> can be a column of test data.
Q_DECLARE_METATYPE(QList<CallListEntry>)

class TestCallImport : public QObject
{
    Q_OBJECT

private:
    // A failed QVERIFY here returns only from this helper and the test goes on; the file is closed
    // when QFile goes out of scope.
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Makes a profile-1 location with the test prefixes current before each file import in these
    // tests.
    std::shared_ptr<QVPreferences> fileLocation()
    {
        auto location = QVPreferences::initWithProfileID(1);
        location->setPrefixis(kPrefixis);
        QVPreferencesManager::sharedManager().setCurrentPreferences(location);
        return location;
    }

    // Imports text from a file for location 1 (-100 when the file cannot be written).
    int importFile(CallinglistFixture &store, const QByteArray &text)
    {
        fileLocation();
        // The temporary folder and its file last until the function returns, after the import has
        // read them.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return -100;
        file.close();
        return CallListImport::getCSVListFromHost(store.store(), path, QStringLiteral("1"));
    }

private slots:
    void init()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        for (const char *key : { "ListDeleteInterval", "iPhoneExportState", "iPhoneExportPath", "badgeNewCalls",
                 "badgeNewAbsentiaCalls", "iPhoneExportScript" })
            UserDefaults::standard().remove(QString::fromLatin1(key));
        // Drops any address book callback a test set; its captures, such as a reference to a local
        // list, would otherwise outlive that test.
        CallListImport::setAddressBookSearch(nullptr);
    }

    void cleanup() { QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr); }

    void downloadIntoEmptyStoreAndAgain_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<int>("chunkLines");
        // Rows per firmware kind and chunk size; the named file and the list page must give the
        // same stored calls.
        QTest::newRow("list page, one line per chunk") << int(FirmwareKind::Lua) << 1;
        QTest::newRow("list page, three lines per chunk") << int(FirmwareKind::Lua) << 3;
        QTest::newRow("named file, one line per chunk") << int(FirmwareKind::Webcm) << 1;
        QTest::newRow("named file, three lines per chunk") << int(FirmwareKind::Webcm) << 3;
    }

    void downloadIntoEmptyStoreAndAgain()
    {
        QFETCH(int, firmware);
        QFETCH(int, chunkLines);
        CallinglistFixture store;
        // The demo list holds five calls; the fixture's clock is what the refresh date is later
        // compared with.
        RouterFixture f(kAddress, boxWith(FirmwareKind(firmware), FakeBoxConfig::demo().callList, chunkLines));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("quorvel"));
        f.location->setPrefixis(kPrefixis);
        NotificationRecorder notes;

        // Five calls inserted into an empty store.
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), 5);

        const QList<StoredCall> calls = storedCalls(store);
        QCOMPARE(calls.size(), 5);
        // Newest first: the 09:12 call, with extension, own number and duration as the list gave
        // them.
        QCOMPARE(calls.at(0).date, QStringLiteral("14.12.26 09:12"));
        QCOMPARE(calls.at(0).number, QStringLiteral("030123456"));
        QCOMPARE(calls.at(0).extension, QStringLiteral("Kitchen"));
        QCOMPARE(calls.at(0).line, QStringLiteral("987654"));
        QCOMPARE(calls.at(0).duration, QStringLiteral("0:03"));
        QCOMPARE(calls.at(1).state, 2);
        QCOMPARE(calls.at(4).state, 3); // type 4
        // Names come from the list; a line without one leaves the number unnamed.
        QCOMPARE(cachedName(store, QStringLiteral("030123456")), QStringLiteral("Erika Mustermann"));
        QCOMPARE(cachedName(store, QStringLiteral("040555666")), QStringLiteral("Max Mustermann"));
        // A list line without a name adds no cache row for its number.
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM caller WHERE phonenumber = '01701234567'")), 0);
        // One bookkeeping row under the negated profile with state 0 records the import.
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = -1 AND callstate = 0")), 1);
        // The counters are worked out after the import: five calls, two of them outgoing.
        QCOMPARE(store.store().callsCounter().value().all, 5);
        QCOMPARE(store.store().callsCounter().value().outgoing, 2);
        // The order is checked too, not only that all three came.
        QCOMPARE(notes.names,
            QStringList({ QStringLiteral("RELOADABFAXLIST"), QStringLiteral("RELOADCALLINGLIST"),
                QStringLiteral("REFRESHLATESTCALLSMENU") }));
        // The profile's running mark is cleared once the import ends.
        QVERIFY(store.store().updatingProfiles().isEmpty());

        // The same list again: nothing new, and the download asked to stop at the newest call.
        // Nothing is written (the file stays as it was, byte for byte), the latest calls are not
        // asked for again, and the time of the import is still the one shown.
        const QByteArray before = fileBytes(store.path());
        notes.names.clear();
        // A minute later, so the refresh date below tells the second import's time from the
        // first's.
        f.clock.advance(60000);
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), 0);
        QCOMPARE(storedCalls(store).size(), 5);
        // Still one bookkeeping row: the second import adds no other.
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = -1 AND callstate = 0")), 1);
        QCOMPARE(store.store().getCallingListRefreshDateForProfile(QStringLiteral("1")).toSecsSinceEpoch(),
            f.clock.now().toSecsSinceEpoch());
        QVERIFY(fileBytes(store.path()) == before);
        // With nothing new only the call list is told to reload; the latest-calls menu is not
        // refreshed.
        QCOMPARE(notes.names, QStringList { QStringLiteral("RELOADCALLINGLIST") });
        QVERIFY(store.store().updatingProfiles().isEmpty());
    }

    // A download that looks like the last one still writes when it changes the store: a newer
    // call, a call of the newest stored minute that the store lacks, or old calls due for the
    // purge.
    void downloadWithLittleNewStillWrites_data()
    {
        QTest::addColumn<QList<CallListEntry>>("second");
        QTest::addColumn<int>("purgeDays");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("left");
        const CallListEntry newest = entry("1", "14.12.26 09:12", "", "0301");
        const CallListEntry older = entry("2", "13.12.26 18:00", "", "0302");
        // Same minute as the newest stored call but another number: a new call although not later.
        QTest::newRow("another call in the newest minute")
            << QList<CallListEntry> { entry("1", "14.12.26 09:12", "", "0309"), newest, older } << 0 << 1 << 4;
        // Later than every stored call, above the two known ones.
        QTest::newRow("a newer call")
            << QList<CallListEntry> { entry("2", "14.12.26 10:00", "", "0308"), newest, older } << 0 << 1 << 4;
        // The list holds only known calls, but with a 30-day interval the call stored before the
        // first download, about 75 days before the clock, is purged, so profile 1 keeps the two
        // downloaded calls.
        QTest::newRow("nothing new, but calls due for the purge")
            << QList<CallListEntry> { newest, older } << 30 << 0 << 2;
    }

    void downloadWithLittleNewStillWrites()
    {
        QFETCH(QList<CallListEntry>, second);
        QFETCH(int, purgeDays);
        QFETCH(int, inserted);
        QFETCH(int, left);
        CallinglistFixture store;
        // Inserted straight into the store, before any download.
        store.insertCall(1, 1, QDateTime(QDate(2026, 10, 1), QTime(9, 0)), QStringLiteral("0300"));
        RouterFixture f(kAddress,
            boxWith(FirmwareKind::Lua, { entry("1", "14.12.26 09:12", "", "0301"), entry("2", "13.12.26 18:00", "", "0302") }));
        QVERIFY(f.started);
        // Fixes "now" for the purge age.
        f.clock.set(QDateTime(QDate(2026, 12, 15), QTime(12, 0)));
        f.location->setUserName(QStringLiteral("quorvel"));
        f.location->setPrefixis(kPrefixis);
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), 2);

        // The running fake router serves the second list on the next request.
        f.box.config().callList = second;
        if (purgeDays > 0)
            UserDefaults::standard().setValue(QStringLiteral("ListDeleteInterval"), purgeDays);
        NotificationRecorder notes;
        const QByteArray before = fileBytes(store.path());
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), inserted);
        QCOMPARE(storedCalls(store).size(), left);
        // Every row must change the file, so the write is not skipped for a download that looks
        // like the last.
        QVERIFY(fileBytes(store.path()) != before);
        // The latest-calls menu is refreshed, unlike after an import with nothing new.
        QVERIFY(notes.names.contains(QStringLiteral("REFRESHLATESTCALLSMENU")));
    }

    void importForAStoredLocationThatIsNotTheCurrentOne()
    {
        CallinglistFixture store;
        RouterFixture f(kAddress, boxWith(FirmwareKind::Lua, { entry("1", "14.12.26 09:12", "", "556677") }));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("quorvel"));
        f.location->setPrefixis(kPrefixis);
        // A second stored location, with its own area code, on the same router.
        auto second = QVPreferences::initWithProfileID(2);
        second->setHostName(f.location->hostName());
        second->setUserName(QStringLiteral("quorvel"));
        second->setPassWord(f.location->passWord());
        second->setUseLUA(true);
        second->setPrefixis({ QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("40") });
        QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
        manager.setLocations({ f.location, second });
        // The guard empties the manager's locations even when a check below returns early.
        const auto restoreLocations = qScopeGuard([&manager] { manager.setLocations({}); });
        // The import is for profile 2 while profile 1 stays current.
        QCOMPARE(manager.currentPreferences(), f.location);

        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("2")), 1);
        // The list's 556677 got location 2's area code, not the current location's 30.
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = 2 AND phonenumber = "
                                            "'040556677'")),
            1);
        // The bookkeeping row goes under -2, none under 1 or -1.
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = -2 AND callstate = 0")), 1);
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile IN (1, -1)")), 0);
        // The counters shown are those of the current location.
        QCOMPARE(store.store().callsCounter().value().all, 0);
    }

    void laterDownloadStopsAtTheNewestStoredCall()
    {
        CallinglistFixture store;
        const QList<CallListEntry> older = {
            entry("1", "13.12.26 11:30", "", "0897654321"),
            entry("3", "12.12.26 20:01", "", "040555666"),
        };
        {
            // The block ends the first fixture before the second starts at the same host.
            RouterFixture f(kAddress, boxWith(FirmwareKind::Lua, older));
            QVERIFY(f.started);
            f.location->setUserName(QStringLiteral("quorvel"));
            f.location->setPrefixis(kPrefixis);
            // Both older calls stored; the newer one is the newest stored call the second download
            // must stop at.
            QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), 2);
        }
        // The lines of the stored minute that come before the marker carry a four-digit year, so
        // that the marker (two-digit year) first matches the stored call's own line.
        QList<CallListEntry> newer = {
            entry("2", "14.12.26 08:40", "", "01701234567"),
            // Same number, same minute as a stored call: a duplicate.
            entry("1", "13.12.2026 11:30", "", "0897654321"),
            // Same minute, another number: new although not later than the newest stored call.
            entry("3", "13.12.2026 11:30", "", "0301111"),
        };
        // Below the new lines the router's list repeats the calls already stored, as a router's
        // list does.
        newer += older;
        // Older calls the store never had: they lie beyond the stall and are never read.
        for (const char *number : { "0309001", "0309002", "0309003", "0309004", "0309005" })
            newer += entry("1", "01.12.26 10:00", "", number);
        RouterFixture f(kAddress, boxWith(FirmwareKind::Lua, newer));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("quorvel"));
        f.location->setPrefixis(kPrefixis);
        // A stall ends a download as a failure, as failedDownloads shows; the short limit keeps
        // that quick, and the count of 2 below shows the marker ended the download instead.
        Timeouts::routerStallMs = 300;
        // Only the first half of the list ever comes: the marker of the newest stored call, not a
        // timeout, has to end the download. (The refresh before it stalls too.)
        f.box.failNext(FailureMode::StallMidBody, QStringLiteral("/fon_num/foncalls_list.lua"), 2);
        // 01701234567 and 0301111 are new; the duplicate of the stored 11:30 call is not.
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), 2);
        const QList<StoredCall> calls = storedCalls(store);
        // Two older plus two new; none of the five calls beyond the marker.
        QCOMPARE(calls.size(), 4);
        QCOMPARE(calls.at(0).number, QStringLiteral("01701234567"));
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE phonenumber = '0301111'")), 1);
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE phonenumber = '0897654321'")), 1);
    }

    void overlapEndsOneDayBeforeTheNewestStoredCall()
    {
        CallinglistFixture store;
        // A stored call; an older call the store never had lies more than a day before it.
        // The stored call's line carries a four-digit year, so the early-stop marker never cuts the
        // download and only the duplicate window decides what is taken.
        store.insertCall(1, 1, QDateTime(QDate(2026, 12, 14), QTime(9, 0)), QStringLiteral("0301"));
        // The stored call is at 09:00; 0303 lies 23.5 hours before it and is taken, 0304 a day and
        // one minute before and is not, though the store never had it, nor 0305. The window
        // reaches back exactly one day.
        RouterFixture f(kAddress,
            boxWith(FirmwareKind::Lua,
                { entry("1", "14.12.26 10:00", "", "0302"), entry("1", "14.12.2026 09:00", "", "0301"),
                    entry("1", "13.12.26 09:30", "", "0303"), entry("1", "13.12.26 08:59", "", "0304"),
                    entry("1", "13.12.26 08:00", "", "0305") }));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("quorvel"));
        f.location->setPrefixis(kPrefixis);
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), 2);
        QStringList numbers;
        for (const StoredCall &call : storedCalls(store))
            numbers << call.number;
        // 0302 is newer than the stored call, 0301 is the stored call itself, and 0303 lies inside
        // the window.
        QCOMPARE(numbers, strings({ "0302", "0301", "0303" }));
    }

    void failedDownloads_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("fewPrefixes");
        // The count is passed to failNext; a count of 0 sets up no failure at all, as the body's
        // check shows.
        QTest::newRow("connection dropped") << int(FailureMode::DropConnection) << -1 << false;
        QTest::newRow("no data") << int(FailureMode::StallAfterHeader) << 2 << false;
        QTest::newRow("login page") << int(FailureMode::LoginPage) << -1 << false;
        // No failure from the router: only the three prefixes, without the area code, must fail
        // the import.
        QTest::newRow("three prefixes") << int(FailureMode::None) << 0 << true;
    }

    void failedDownloads()
    {
        QFETCH(int, failure);
        QFETCH(int, times);
        QFETCH(bool, fewPrefixes);
        CallinglistFixture store;
        RouterFixture f(kAddress, FakeBoxConfig::demo());
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("quorvel"));
        // mid(0, 3) keeps 00, 49 and 0, dropping the area code.
        f.location->setPrefixis(fewPrefixes ? kPrefixis.mid(0, 3) : kPrefixis);
        // A download that stalls never goes on: a short limit ends it however busy the machine is.
        // The answers that do come keep the real limits.
        if (failure == int(FailureMode::StallAfterHeader))
            Timeouts::routerStallMs = 500;
        if (times != 0)
            f.box.failNext(FailureMode(failure), QStringLiteral("/fon_num/foncalls_list.lua"), times);
        // An earlier test may have left an outage; while one lasts the notice is not repeated, as
        // routerThatDoesNotAnswerIsNamed shows, so it is reset first.
        RouterOutage::reset();
        NotificationRecorder notes;
        ShownNotices notices;
        // Every row fails the same way: -1, nothing stored, not even the bookkeeping row.
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), -1);
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist")), 0);
        // The call list is still told to reload after a failure, and nothing else.
        QCOMPARE(notes.names, QStringList { QStringLiteral("RELOADCALLINGLIST") });
        QVERIFY(store.store().updatingProfiles().isEmpty());
        // A router's answer that is no list is said, not kept silent; missing prefixes are not the
        // router's doing.
        if (fewPrefixes) {
            // Gives a queued notice time to appear, so the empty list shows that none came.
            QTest::qWait(50);
            QVERIFY(notices.shown.isEmpty());
        } else {
            // Polled, since the notice may come after the import returns.
            QTRY_COMPARE(notices.shown.size(), 1);
            // A connection that drops or stalls during the download: the router went away.
            const QString shown = notices.shown.first();
            // A notice is title and body joined by a bar: the fetch failure title, or for a drop
            // or stall the router's silence.
            QVERIFY2(shown.startsWith(QStringLiteral("Call list not fetched|"))
                    || ((failure == int(FailureMode::DropConnection) || failure == int(FailureMode::StallAfterHeader))
                        && shown.contains(QStringLiteral(" does not answer|"))),
                qPrintable(shown));
        }
    }

    void routerThatDoesNotAnswerIsNamed()
    {
        CallinglistFixture store;
        RouterFixture f(kAddress, FakeBoxConfig::demo());
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("quorvel"));
        f.location->setLocationName(QStringLiteral("Home"));
        f.location->setPrefixis(kPrefixis);
        // The router is stopped, so the import gets no answer at all.
        f.box.stop();
        RouterOutage::reset();
        ShownNotices notices;
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), -1);
        // The title names the location by its name, Home, and the body comes from the localized
        // strings.
        const QStringList once { QStringLiteral("Home does not answer|") + tr_(QStringLiteral("routerSilentBody")) };
        QTRY_COMPARE(notices.shown, once);
        QCOMPARE(RouterOutage::statusText(QStringLiteral("1")), QStringLiteral("Home does not answer."));
        // The outage carries the status line, so that it goes when the router answers again.
        QVERIFY(CallListImport::lastFetchProblem(QStringLiteral("1")).isEmpty());
        // Refresh after Refresh while it stays away: the status line keeps saying it, and the
        // notification is not repeated.
        for (int again = 0; again < 3; ++again)
            QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), -1);
        // Time for any repeated notice to appear; none must.
        QTest::qWait(100);
        QCOMPARE(notices.shown, once);
        // It answered (a poll found it) and went away again: a new outage, said once more.
        RouterOutage::routerAnswered(QStringLiteral("1"));
        QVERIFY(RouterOutage::statusText(QStringLiteral("1")).isEmpty());
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), -1);
        QTRY_COMPARE(notices.shown.size(), 2);
        // Leaves no outage for later tests.
        RouterOutage::reset();
    }

    // A download that brings the list ends the outage: the status line is clear, and nothing
    // more is said.
    void answeringRouterEndsTheOutage()
    {
        CallinglistFixture store;
        RouterFixture f(kAddress, FakeBoxConfig::demo());
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("quorvel"));
        f.location->setPrefixis(kPrefixis);
        RouterOutage::reset();
        ShownNotices notices;
        // Starts an outage as a failed poll would, which shows its one notice.
        RouterOutage::routerSilent(QStringLiteral("1"), QStringLiteral("Home"));
        QTRY_COMPARE(notices.shown.size(), 1);
        // A successful download ends it: the status is no longer silent and no second notice
        // follows.
        QVERIFY(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")) >= 0);
        QVERIFY(!RouterOutage::isSilent(QStringLiteral("1")));
        QTest::qWait(50);
        QCOMPARE(notices.shown.size(), 1);
    }

    void importAlreadyRunningAnswersZero()
    {
        CallinglistFixture store;
        RouterFixture f(kAddress, FakeBoxConfig::demo());
        QVERIFY(f.started);
        f.location->setPrefixis(kPrefixis);
        // Profile 1 is marked as updating before the import, as a running import marks it.
        QVERIFY(store.store().addUpdatingProfile(QStringLiteral("1")));
        NotificationRecorder notes;
        // The import returns -2 without asking the router and posts no notification.
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), -2);
        QCOMPARE(f.count(QStringLiteral("/fon_num/foncalls_list.lua")), 0);
        QVERIFY(notes.names.isEmpty());
        // The running import keeps its entry.
        QCOMPARE(store.store().updatingProfiles(), QStringList { QStringLiteral("1") });
    }

    void purgeAfterDownload_data()
    {
        QTest::addColumn<QVariant>("interval");
        QTest::addColumn<int>("left");
        // Intervals are in days; 0 and an absent value both keep every call.
        QTest::newRow("30 days") << QVariant(30) << 2;
        QTest::newRow("0") << QVariant(0) << 3;
        QTest::newRow("absent") << QVariant() << 3;
    }

    void purgeAfterDownload()
    {
        QFETCH(QVariant, interval);
        QFETCH(int, left);
        CallinglistFixture store;
        // This profile-1 call lies 44 days before the clock and the older downloaded call 25 days,
        // so 30 days removes only this one.
        store.insertCall(1, 1, QDateTime(QDate(2026, 11, 1), QTime(9, 0)), QStringLiteral("0309"));
        // Profile 2's even older call lies outside this location's purge.
        store.insertCall(2, 1, QDateTime(QDate(2026, 10, 1), QTime(9, 0)), QStringLiteral("0308"));
        RouterFixture f(kAddress, boxWith(FirmwareKind::Lua, { entry("1", "14.12.26 10:00", "", "0302"),
                                                                 entry("1", "20.11.26 10:00", "", "0303") }));
        QVERIFY(f.started);
        f.clock.set(QDateTime(QDate(2026, 12, 15), QTime(12, 0)));
        f.location->setUserName(QStringLiteral("quorvel"));
        f.location->setPrefixis(kPrefixis);
        if (interval.isValid())
            UserDefaults::standard().setValue(QStringLiteral("ListDeleteInterval"), interval);
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), 2);
        QCOMPARE(storedCalls(store).size(), left);
        // Other locations and the bookkeeping rows (the import's time, and that the list page's
        // router writes outgoing calls as 4) stay.
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = 2")), 1);
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = -1")), 2);
    }

    void fileImports_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected"); // state|date|number|duration, newest first
        // The first line names the delimiter and the second is a header; both are skipped. The
        // four-digit year reads back short, 1234567 gains 0 and area 30, the 4 is stored as 3 and
        // the list's 3s as 10.
        QTest::newRow("with sep= line")
            << QByteArray("sep=;\nTyp;Datum;Name;Rufnummer;Nebenstelle;Eigene Rufnummer;Dauer\n"
                          "1;14.12.26 09:12;Erika;030123456;Kitchen;987654;0:03\n"
                          "3;13.12.26 11:00;;0301;Kitchen;987654;0:01\n3;13.12.26 11:00;;0302;Kitchen;987654;0:01\n"
                          "3;13.12.26 11:00;;0303;Kitchen;987654;0:01\n3;13.12.26 11:00;;0304;Kitchen;987654;0:01\n"
                          "4;13.12.2026 10:00;;1234567;Kitchen;987654;1:03\n")
            // (A list with type 4: its 3s are rejected calls.)
            << strings({ "1|14.12.26 09:12|030123456|0:03", "10|13.12.26 11:00|0301|0:01", "10|13.12.26 11:00|0302|0:01",
                   "10|13.12.26 11:00|0303|0:01", "10|13.12.26 11:00|0304|0:01", "3|13.12.26 10:00|0301234567|1:03" });
        // Without a sep= line no header is skipped; the second line has no extension and is still
        // a call.
        QTest::newRow("without sep=: every line is read")
            << QByteArray("2;14.12.26 09:12;;0170;Kitchen;987654;0:00\n3;14.12.26 08:00;;0171;;987654;0:10")
            << strings({ "2|14.12.26 09:12|0170|0:00", "3|14.12.26 08:00|0171|0:10" });
        // Six fields: no name column, and the number is the third field.
        QTest::newRow("six fields")
            << QByteArray("sep=;\nheader\n1;14.12.26 09:12;0301;Kitchen;987654;0:05\n")
            << strings({ "1|14.12.26 09:12|0301|0:05" });
        // Only the last two lines are stored. The first data line, number 1234567 named Test, is
        // dropped, while the same number later with another name is kept; the others fail for five
        // fields, an empty type, a 31st of February and a missing time. A line with an empty
        // number is still a call.
        QTest::newRow("test number in the first lines, short and empty-type lines, bad date")
            << QByteArray("sep=;\nheader\n1;14.12.26 09:12;Test;1234567;Kitchen;987654;0:01\n"
                          "1;14.12.26 09:13;0302;Kitchen;987654\n;14.12.26 09:14;X;0303;K;1;0:01\n"
                          "1;31.02.26 09:15;X;0304;K;1;0:01\n1;14.12.26;X;0305;K;1;0:01\n"
                          "1;14.12.26 09:16;;;Kitchen;987654;0:01\n1;14.12.26 09:17;X;1234567;K;1;0:01\n")
            << strings({ "1|14.12.26 09:17|0301234567|0:01", "1|14.12.26 09:16||0:01" });
        // Days of 23 and 25 hours (the tests run in Berlin time) and the days around them.
        QTest::newRow("days on which summer time begins and ends")
            << QByteArray("1;27.10.25 00:30;;0306;K;1;0:01\n1;26.10.25 23:00;;0305;K;1;0:01\n"
                          "1;26.10.25 04:00;;0304;K;1;0:01\n1;30.03.25 23:59;;0303;K;1;0:01\n"
                          "1;30.03.25 03:30;;0302;K;1;0:01\n1;29.03.25 23:30;;0301;K;1;0:01\n")
            << strings({ "1|27.10.25 00:30|0306|0:01", "1|26.10.25 23:00|0305|0:01", "1|26.10.25 04:00|0304|0:01",
                   "1|30.03.25 23:59|0303|0:01", "1|30.03.25 03:30|0302|0:01", "1|29.03.25 23:30|0301|0:01" });
    }

    void fileImports()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        CallinglistFixture store;
        // For every row the return equals the number of stored calls.
        QCOMPARE(importFile(store, text), int(expected.size()));
        QStringList got;
        for (const StoredCall &call : storedCalls(store))
            got << QStringLiteral("%1|%2|%3|%4").arg(call.state).arg(call.date, call.number, call.duration);
        QCOMPARE(got, expected);
    }

    // Current lists write outgoing calls as 4 and rejected or blocked ones as 3; older lists have
    // no 4 and write outgoing calls as 3.
    void callKinds_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("states"); // newest first
        QTest::addColumn<int>("outgoing");
        QTest::addColumn<int>("missed");
        QTest::addColumn<int>("rejected"); // calls of a smart list "kind of call is rejected"
        const QByteArray header("sep=;\nTyp;Datum;Name;Rufnummer;Nebenstelle;Eigene Rufnummer;Dauer\n");
        // The 3 above the 4 is already read as 10, so the whole list is judged before any line is
        // stored; the 4 becomes 3.
        QTest::newRow("current list, a rejected call before the first outgoing one")
            << header + "3;14.12.26 09:30;Spam;0301;;987654;0:00\n1;14.12.26 09:12;A;0302;K;987654;0:03\n"
                        "2;14.12.26 08:40;;0303;;987654;0:00\n4;13.12.26 18:05;B;0304;K;987654;0:02\n"
                        "3;13.12.26 11:00;;0305;;987654;0:00\n"
            << QList<int> { 10, 1, 2, 3, 10 } << 1 << 1 << 2;
        // No 4 anywhere: the 3 stays an outgoing call and no call counts as rejected.
        QTest::newRow("older list without type 4")
            << header + "1;14.12.26 09:12;A;0302;K;987654;0:03\n3;14.12.26 08:40;;0303;K;987654;0:01\n"
                        "2;13.12.26 18:05;;0304;;987654;0:00\n"
            << QList<int> { 1, 3, 2 } << 1 << 1 << 0;
        // The extra area column shifts the later fields, yet the 4 and the 3 are read as with
        // seven columns.
        QTest::newRow("current list with eight columns")
            << QByteArray("sep=;\nTyp;Datum;Name;Rufnummer;Landes-/Ortsnetzbereich;Nebenstelle;Eigene Rufnummer;Dauer\n"
                          "4;14.12.26 09:12;A;0302;Berlin;K;987654;0:03\n3;14.12.26 08:40;;0303;Berlin;;987654;0:00\n")
            << QList<int> { 3, 10 } << 1 << 0 << 1;
    }

    void callKinds()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, states);
        QFETCH(int, outgoing);
        QFETCH(int, missed);
        QFETCH(int, rejected);
        CallinglistFixture store;
        // One smart list of rejected calls, so counter.smartLists holds one count.
        QVERIFY(store.store().insertSmartList(QStringLiteral("1"), QStringLiteral("Rejected"),
            { { SmartColumnCallState, SmartCallRejected, QString() } }));
        QCOMPARE(importFile(store, text), int(states.size()));
        QList<int> got;
        for (const StoredCall &call : storedCalls(store))
            got << call.state;
        QCOMPARE(got, states);
        const CallsCounterArray counter = store.store().callsCounter().value();
        QCOMPARE(counter.outgoing, qint64(outgoing));
        QCOMPARE(counter.missed, qint64(missed));
        QCOMPARE(counter.all, qint64(states.size()));
        QCOMPARE(counter.smartLists, QList<qint64> { rejected });
        // The smart list shows exactly the rejected calls.
        store.store().getCallerlistForProfile(QStringLiteral("1"), 9, QString(), QString(), QString(), QString(), 50);
        int rows = 0;
        // The list asked for above with index 9: every call row must have the rejected state, and
        // their number must match the smart list's count; items that are no call rows are skipped.
        for (const CallinglistItem &item : store.store().csvList()) {
            if (const auto *row = std::get_if<CallinglistRow>(&item)) {
                QCOMPARE(row->callState, int(CallStateRejected));
                ++rows;
            }
        }
        QCOMPARE(rows, rejected);
    }

    // Whether a 3 is an outgoing or a rejected call, over whole lists and the pieces a routine
    // download brings, from both kinds of firmware and from files. Each step is "download" or
    // "file" followed by the list's calls as "type date number", newest first; the router's list
    // of a later download holds the earlier one's calls below the new ones, as a router's does.
    void rejectedCalls_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<QList<QStringList>>("steps");
        QTest::addColumn<QStringList>("expected"); // number:state, newest first
        QTest::addColumn<bool>("remembered"); // the location is known to write outgoing calls as 4
        const int listPage = int(FirmwareKind::Lua);
        const int namedFile = int(FirmwareKind::Webcm);
        using Steps = QList<QStringList>;
        // A single outgoing call, the state of the store before the piece.
        const QStringList older = strings({ "1 14.12.26 09:12 0302" });
        // A new 3 above that call: with no 4 in it, the piece alone cannot tell an outgoing from a
        // rejected call.
        const QStringList piece = strings({ "3 14.12.26 09:30 0301", "1 14.12.26 09:12 0302" });

        // The list page writes a 4, so both 3s, above and below it, become 10.
        QTest::newRow("list page, a whole list")
            << listPage
            << Steps { strings({ "download", "3 14.12.26 09:30 0301", "1 14.12.26 09:12 0302", "4 13.12.26 18:05 0303",
                   "3 13.12.26 11:00 0304" }) }
            << strings({ "0301:10", "0302:1", "0303:3", "0304:10" }) << true;
        // The list page's firmware alone makes the piece's 3 a rejected call, and the location is
        // remembered as writing 4.
        QTest::newRow("list page, a piece of only a new rejected call")
            << listPage << Steps { strings({ "download" }) + older, strings({ "download" }) + piece }
            << strings({ "0301:10", "0302:1" }) << true;
        // A whole list without any 4 is read the same way from the list page.
        QTest::newRow("list page, a whole list without 4")
            << listPage << Steps { strings({ "download" }) + piece } << strings({ "0301:10", "0302:1" }) << true;
        // Older named-file firmware with no 4 seen: the 3 stays outgoing and nothing is
        // remembered.
        QTest::newRow("named file of older firmware, a whole list")
            << namedFile
            << Steps { strings({ "download", "3 14.12.26 09:30 0301", "1 14.12.26 09:12 0302", "2 13.12.26 18:05 0303" }) }
            << strings({ "0301:3", "0302:1", "0303:2" }) << false;
        // The later piece's 3 stays outgoing too.
        QTest::newRow("named file of older firmware, a piece of only a new outgoing call")
            << namedFile << Steps { strings({ "download" }) + older, strings({ "download" }) + piece }
            << strings({ "0301:3", "0302:1" }) << false;
        // The 4 of the first download is remembered, so the 3s of later pieces are read as
        // rejected.
        QTest::newRow("named file with a 4 once, then a piece of only a new rejected call")
            << namedFile
            << Steps { strings({ "download", "4 14.12.26 09:12 0302", "3 13.12.26 11:00 0304" }),
                   strings({ "download", "3 14.12.26 09:30 0301", "4 14.12.26 09:12 0302", "3 13.12.26 11:00 0304" }),
                   strings({ "download", "3 14.12.26 10:00 0305", "3 14.12.26 09:30 0301", "4 14.12.26 09:12 0302",
                       "3 13.12.26 11:00 0304" }) }
            << strings({ "0305:10", "0301:10", "0302:3", "0304:10" }) << true;
        // What was stored before the first 4 stays as it was read then.
        QTest::newRow("named file, the first 4 after outgoing 3s were stored")
            << namedFile
            << Steps { strings({ "download", "3 14.12.26 09:12 0302" }),
                   strings({ "download", "4 14.12.26 09:30 0301", "3 14.12.26 09:12 0302" }) }
            << strings({ "0301:3", "0302:3" }) << true;
        // The file's 3 is rejected because the location is known to write 4 from the earlier
        // download.
        QTest::newRow("a file of only 3s for a location known to write 4")
            << listPage << Steps { strings({ "download", "4 14.12.26 09:12 0302" }), strings({ "file", "3 14.12.26 09:30 0301" }) }
            << strings({ "0301:10", "0302:3" }) << true;
        // A file may come from any router: its own 4 tells only about itself.
        QTest::newRow("a file with a 4 teaches nothing about the router")
            << namedFile
            << Steps { strings({ "file", "4 14.12.26 09:12 0302", "3 14.12.26 09:00 0304" }),
                   strings({ "download", "3 14.12.26 09:30 0301" }) }
            << strings({ "0301:3", "0302:3", "0304:10" }) << false;
    }

    void rejectedCalls()
    {
        QFETCH(int, firmware);
        QFETCH(QList<QStringList>, steps);
        QFETCH(QStringList, expected);
        QFETCH(bool, remembered);
        CallinglistFixture store;
        for (const QStringList &step : steps) {
            QList<CallListEntry> calls;
            // Each step builds both a router list and the same lines as a file with header; only
            // the one the step names is used.
            QByteArray file("sep=;\nTyp;Datum;Name;Rufnummer;Nebenstelle;Eigene Rufnummer;Dauer\n");
            for (const QString &call : step.mid(1)) {
                const QStringList f = call.split(u' ');
                // The date and the time were split apart at the space and are joined again.
                const QString date = f.at(1) + u' ' + f.at(2);
                calls.append({ f.at(0), date, QString(), f.at(3), QStringLiteral("Kitchen"), QStringLiteral("987654"),
                    QStringLiteral("0:01") });
                file += QStringList { f.at(0), date, QString(), f.at(3), QStringLiteral("Kitchen"),
                    QStringLiteral("987654"), QStringLiteral("0:01") }
                            .join(u';')
                            .toUtf8()
                    + '\n';
            }
            if (step.first() == QLatin1String("file")) {
                QCOMPARE(importFile(store, file), int(calls.size()));
                continue;
            }
            // A new fixture per download step, ended at the end of the iteration before the next
            // one starts.
            RouterFixture f(kAddress, boxWith(FirmwareKind(firmware), calls));
            QVERIFY(f.started);
            f.location->setUserName(QStringLiteral("quorvel"));
            f.location->setPrefixis(kPrefixis);
            // Only success is checked, since the counts differ between rows and steps.
            QVERIFY(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")) >= 0);
        }
        QStringList got;
        for (const StoredCall &call : storedCalls(store))
            got << QStringLiteral("%1:%2").arg(call.number).arg(call.state);
        QCOMPARE(got, expected);
        // The remembered 4 is one row under -1 with state 3.
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = -1 AND callstate = 3")),
            remembered ? 1 : 0);
    }

    // A file's bytes as the store keeps them: UTF-8, bytes that are no UTF-8 as U+FFFD, a byte
    // order mark dropped at the start of a line.
    void fileTextsAsStored_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected"); // number|extension|line|duration|cached name, newest first
        // Multibyte letters and a character beyond the basic plane reach both the call and the
        // cache unchanged.
        QTest::newRow("UTF-8 beyond ASCII")
            << QByteArray("sep=;\nTyp;Datum;Name;Rufnummer;Nebenstelle;Eigene Rufnummer;Dauer\n"
                          "1;14.12.26 09:12;J\xC3\xBCrgen M\xC3\xBC\xC3\x9Fig \xF0\x9F\x93\x9E;0301;K\xC3\xBC"
                          "che;987654;0:03\n")
            << QStringList { QStringLiteral("0301|Küche|987654|0:03|Jürgen Müßig \U0001F4DE") };
        // A file that is no UTF-8 is the router's ISO-8859-1, all of it (also the bytes that
        // would have been UTF-8 on their own).
        QTest::newRow("ISO-8859-1 as the router saves it")
            << QByteArray("sep=;\nTyp;Datum;Name;Rufnummer;Nebenstelle;Eigene Rufnummer;Dauer\n"
                          "1;14.12.26 09:12;B\xE4" "ckerei Schulz;0301;K\xFC" "che;987654;0:03\n"
                          "1;14.12.26 09:11;\xC3\xA4" ";0302;K;1;0:01\n")
            << QStringList { QStringLiteral("0301|K\u00FCche|987654|0:03|B\u00E4ckerei Schulz"),
                   QStringLiteral("0302|K|1|0:01|\u00C3\u00A4") };
        // The bytes that are no UTF-8 come only in the last line, after a 40,000-byte ASCII line,
        // so past the first piece read; the whole file is still read as ISO-8859-1, the first line
        // reading the same either way.
        QTest::newRow("no UTF-8 only in its last line, past the first piece")
            << QByteArray("1;14.12.26 09:12;" + QByteArray(40'000, 'a') + ";0301;K;1;0:03\n"
                          "1;14.12.26 09:11;M\xFCller;0302;K;1;0:01")
            << QStringList { QStringLiteral("0301|K|1|0:03|") + QString(40'000, u'a'),
                   QStringLiteral("0302|K|1|0:01|M\u00FCller") };
        // A byte order mark at the start of the file and at the start of a line is dropped; one
        // inside a field stays as U+FEFF. The CR of a CR LF is not kept in the last field.
        QTest::newRow("byte order marks, CR LF")
            << QByteArray("\xEF\xBB\xBFsep=;\r\nTyp;Datum;Name;Rufnummer;Nebenstelle;Eigene Rufnummer;Dauer\r\n"
                          "\xEF\xBB\xBF" "1;14.12.26 09:12;A;0301;K;1;0:03\r\n"
                          "1;14.12.26 09:11;B\xEF\xBB\xBF;0302;K;1;0:01\r\n")
            << QStringList { QStringLiteral("0301|K|1|0:03|A"), QStringLiteral("0302|K|1|0:01|B\uFEFF") };
        // The mark is dropped before a bare list too, whose lines are read without sep= or header.
        QTest::newRow("a bare list starting with a byte order mark")
            << QByteArray("\xEF\xBB\xBF" "1;14.12.26 09:12;A;0301;K;1;0:03\n2;14.12.26 09:11;;0302;K;1;0:00")
            << QStringList { QStringLiteral("0301|K|1|0:03|A"), QStringLiteral("0302|K|1|0:00|") };
    }

    void fileTextsAsStored()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        CallinglistFixture store;
        QCOMPARE(importFile(store, text), int(expected.size()));
        QStringList got;
        for (const StoredCall &call : storedCalls(store))
            got << QStringList { call.number, call.extension, call.line, call.duration, cachedName(store, call.number) }
                       .join(u'|');
        QCOMPARE(got, expected);
    }

    // A file is read a piece at a time: lines and characters that cross from one piece to the
    // next, and a line longer than several pieces, arrive whole.
    void longFileAcrossReadPieces()
    {
        CallinglistFixture store;
        QByteArray text("sep=;\nTyp;Datum;Name;Rufnummer;Nebenstelle;Eigene Rufnummer;Dauer\n");
        // 400,000 characters of two UTF-8 bytes each: one line of about 800,000 bytes.
        const QString longName = QStringLiteral("Gro\u00DFe ") + QString(400'000, QChar(0x00E4));
        text += "1;14.12.26 09:12;" + longName.toUtf8() + ";0300;K\xC3\xBC;1;0:01\n";
        QHash<QString, QString> names;
        constexpr int lines = 12'000;
        for (int i = 0; i < lines; ++i) {
            // Names of every length from 1 to 37 characters, each of two bytes: the pieces' ends
            // fall on every position within a line and inside characters.
            const QString name = QString(1 + i % 37, QChar(0x00FC)) + QString::number(i);
            // Five-digit zero padding keeps every number distinct: i = 7 gives 030100007.
            const QString number = QStringLiteral("0301%1").arg(i, 5, 10, QLatin1Char('0'));
            names.insert(number, name);
            // Each line a minute older than the one before, so the file stays newest first.
            const QDateTime when = QDateTime(QDate(2026, 12, 14), QTime(9, 0)).addSecs(-60 * (i + 1));
            text += QStringLiteral("1;%1;%2;%3;K;1;0:01\n")
                        .arg(when.toString(QStringLiteral("dd.MM.yy HH:mm")), name, number)
                        .toUtf8();
        }
        // Over a mebibyte, so the file is read in several pieces.
        QVERIFY(text.size() > 4 * 256 * 1024);
        // The long line plus the 12,000 short ones.
        QCOMPARE(importFile(store, text), lines + 1);

        QCOMPARE(cachedName(store, QStringLiteral("0300")), longName);
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE phonenumber = '0300' AND "
                                            "extension = 'K\u00FC'")),
            1);
        SqliteDatabase db = store.db();
        SqliteStatement select
            = db.prepare(QStringLiteral("SELECT phonenumber, name FROM caller WHERE phonenumber <> '0300'"));
        QHash<QString, QString> stored;
        while (select.step() == SqliteStatement::Step::Row)
            stored.insert(select.text("phonenumber"), select.text("name"));
        QCOMPARE(stored.size(), names.size());
        // Every name, with its two-byte characters, arrives whole under its own number.
        QVERIFY(stored == names);
    }

    // A file brings no call the store has already (a call of the same minute and number),
    // whether it came from the same file, another file or the router. Two such calls of one file
    // are both taken: they were two calls.
    void fileImportedTwiceIsStoredOnce()
    {
        CallinglistFixture store;
        fileLocation();
        // Already stored: the file's 08:40 line for 0301 is a duplicate.
        store.insertCall(1, 2, QDateTime(QDate(2026, 12, 14), QTime(8, 40)), QStringLiteral("0301"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        writeFile(path,
            "1;14.12.26 09:12;Erika;030123456;Kitchen;987654;0:03\n2;14.12.26 08:40;;0301;K;1;0:00\n"
            "2;01.01.20 09:12;;0302;K;1;0:00\n2;01.01.20 09:12;;0302;K;1;0:00\n");
        // A 30-day interval would remove the old 0302 calls if files were purged.
        UserDefaults::standard().setValue(QStringLiteral("ListDeleteInterval"), 30);
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), path, QStringLiteral("1")), 3);
        // count gives the scalar, here the bookkeeping row's date, to compare after the second
        // run.
        const qint64 firstImport = store.count(QStringLiteral("SELECT calldate FROM callinglist WHERE profile = -1"));
        // Second run: all three lines now match stored calls.
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), path, QStringLiteral("1")), 0);
        // One stored before plus three: both equal 0302 lines are there.
        QCOMPARE(storedCalls(store).size(), 4);
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE phonenumber = '0302'")), 2);
        // No purge for files; the bookkeeping row is left alone.
        QCOMPARE(store.count(QStringLiteral("SELECT calldate FROM callinglist WHERE profile = -1")), firstImport);
        QCOMPARE(cachedName(store, QStringLiteral("030123456")), QStringLiteral("Erika"));
    }

    // A call the user deleted stays deleted: no later download brings it back, whether it was the
    // newest call (the download would otherwise take it for new) or one in the overlap, nor any
    // file. Put back, it is there once, and the next download does not add it again.
    void deletedCallsStayDeleted()
    {
        CallinglistFixture store;
        RouterFixture f(kAddress, FakeBoxConfig::demo());
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("quorvel"));
        f.location->setPrefixis(kPrefixis);
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), 5);
        // count reads back the rowid of the one matching call.
        const auto rowOf = [&store](const char *number) {
            return store.count(QStringLiteral("SELECT rowid FROM callinglist WHERE profile = 1 AND phonenumber = ?"),
                { QString::fromLatin1(number) });
        };
        // The newest call and one of the day before.
        const std::optional<QList<DeletedCall>> deleted
            = store.store().deleteCalls({ rowOf("030123456"), rowOf("0897654321"), 999999 });
        QVERIFY(deleted);
        QCOMPARE(deleted->size(), 2);
        // The first deleted entry is the newest call.
        QCOMPARE(deleted->at(0).phoneNumber, QStringLiteral("030123456"));
        QCOMPARE(storedCalls(store).size(), 3);

        f.clock.advance(60000);
        // Neither the deleted newest call nor the one in the overlap comes back.
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), 0);
        QCOMPARE(storedCalls(store).size(), 3);

        // Makes a file location current; the file holds both deleted calls.
        fileLocation();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        writeFile(path, "1;14.12.26 09:12;Erika Mustermann;030123456;Kitchen;987654;0:03\n"
                        "1;13.12.26 11:30;;0897654321;Kitchen;987654;0:10\n");
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), path, QStringLiteral("1")), 0);
        QCOMPARE(storedCalls(store).size(), 3);

        QVERIFY(store.store().restoreDeletedCalls(*deleted));
        QCOMPARE(storedCalls(store).size(), 5);
        // After the restore no bookkeeping row of state 4 is left.
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = -1 AND callstate = 4")), 0);
        // fileLocation replaced the current location; the router fixture's one is put back for the
        // download.
        QVPreferencesManager::sharedManager().setCurrentPreferences(f.location);
        f.clock.advance(60000);
        // The restored calls are in the store, so the download meets them as duplicates.
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), 0);
        QCOMPARE(storedCalls(store).size(), 5);
    }

    // Deleted calls are remembered per location: the same call of another location is imported.
    void deletedCallsArePerLocation()
    {
        CallinglistFixture store;
        fileLocation();
        // The returned row id is what deleteCalls takes.
        const qint64 row = store.insertCall(1, 1, QDateTime(QDate(2026, 12, 14), QTime(9, 12)), QStringLiteral("0301"));
        QVERIFY(store.store().deleteCalls({ row }));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        writeFile(path, "1;14.12.26 09:12;;0301;K;1;0:03\n");
        // Location 1 remembers the deletion, so the file brings nothing.
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), path, QStringLiteral("1")), 0);
        auto second = QVPreferences::initWithProfileID(2);
        second->setPrefixis(kPrefixis);
        // Location 2, with the same prefixes, is made known to the manager.
        QVPreferencesManager::sharedManager().setLocations({ second });
        const auto restoreLocations
            = qScopeGuard([] { QVPreferencesManager::sharedManager().setLocations({}); });
        // The same line is new for location 2.
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), path, QStringLiteral("2")), 1);
        // Removing the location forgets its deleted calls with its other rows.
        store.store().deleteProfile(QStringLiteral("1"));
        // No -1 row is left: neither the deleted call nor location 1's bookkeeping.
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = -1")), 0);
    }

    void unreadableFileIsNoList()
    {
        CallinglistFixture store;
        fileLocation();
        // An unreadable path fails like an answer that is no list, and leaves no bookkeeping row.
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QStringLiteral("/nonexistent/list.csv"),
                     QStringLiteral("1")),
            -1);
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist")), 0);
    }

    void namesFromCacheAddressBookAndList()
    {
        CallinglistFixture store;
        fileLocation();
        // Already cached: the list's List A must not replace it, and the book is not asked.
        store.insertCaller(QStringLiteral("0301"), QStringLiteral("Cached Name"));
        QStringList asked;
        // The callback gets the number and the location's prefixes and answers id, name and label;
        // three empty texts mean no match. Answering nothing for other prefixes makes every name
        // found prove the import passed kPrefixis.
        CallListImport::setAddressBookSearch([&asked](const QString &number, const QStringList &prefixis) {
            asked << number;
            if (prefixis != kPrefixis)
                return QStringList();
            if (number == QLatin1String("0302"))
                return QStringList { QStringLiteral("ab-7"), QStringLiteral("Book Name"), QStringLiteral("mobile") };
            if (number == QLatin1String("0300"))
                return QStringList { QStringLiteral("ab-1"), QStringLiteral("Zero Book"), QStringLiteral("home") };
            return QStringList { QString(), QString(), QString() };
        });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        writeFile(path,
            "1;14.12.26 09:12;List A;0301;K;1;0:01\n1;14.12.26 09:11;List B;0302;K;1;0:01\n"
            "1;14.12.26 09:10;List C;0303;K;1;0:01\n1;14.12.26 09:09;List D;0303;K;1;0:01\n"
            "1;14.12.26 09:08;;0304;K;1;0:01\n1;14.12.26 09:07;;0304;K;1;0:01\n"
            "1;14.12.26 09:06;List E;0309;K;1;0:01\n1;14.12.26 09:05;List F;0300;K;1;0:01\n");
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), path, QStringLiteral("1")), 8);
        QCOMPARE(cachedName(store, QStringLiteral("0301")), QStringLiteral("Cached Name"));
        // The book's name wins over the list's List B.
        QCOMPARE(cachedName(store, QStringLiteral("0302")), QStringLiteral("Book Name"));
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM caller WHERE phonenumber = '0302' AND abid = "
                                            "'ab-7' AND label = 'mobile'")),
            1);
        // The list's name once the Address Book missed; then the cache answers.
        QCOMPARE(cachedName(store, QStringLiteral("0303")), QStringLiteral("List C"));
        // 0304 has no name in the list and none from the book: no row.
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM caller WHERE phonenumber = '0304'")), 0);
        // Names of numbers met in another order than their own keep to their numbers.
        QCOMPARE(cachedName(store, QStringLiteral("0309")), QStringLiteral("List E"));
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM caller WHERE phonenumber = '0300' AND name = "
                                            "'Zero Book' AND abid = 'ab-1' AND label = 'home'")),
            1);
        // Each number asked of the Address Book at most once, the cached one never.
        QCOMPARE(asked, strings({ "0302", "0303", "0304", "0309", "0300" }));
    }

    void webAppExportAfterAnImportThatAddedCalls()
    {
        CallinglistFixture store;
        fileLocation();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        const QString dataJs = dir.filePath(QStringLiteral("data.js"));
        UserDefaults::standard().setValue(QStringLiteral("iPhoneExportState"), true);
        UserDefaults::standard().setValue(QStringLiteral("iPhoneExportPath"), dir.path());
        // A file with only sep= and a header imports no call, and the export does not run.
        writeFile(path, "sep=;\nheader\n");
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), path, QStringLiteral("1")), 0);
        QVERIFY(!QFile::exists(dataJs));
        writeFile(path, "1;14.12.26 09:12;Erika;030123456;Kitchen;987654;0:03\n");
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), path, QStringLiteral("1")), 1);
        QFile file(dataJs);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is read past its two-byte mark as UTF-16.
        QVERIFY(QString::fromUtf16(reinterpret_cast<const char16_t *>(file.readAll().constData() + 2))
                    .contains(QStringLiteral("Erika")));
    }

    void listShapes_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("crLf");
        QTest::addColumn<bool>("finalLineEnd");
        QTest::addColumn<QString>("language");
        QTest::newRow("7 columns, LF") << int(FirmwareKind::Lua) << 7 << false << true << "de";
        QTest::newRow("7 columns, LF, no final line end") << int(FirmwareKind::Lua) << 7 << false << false << "de";
        QTest::newRow("7 columns, CR LF") << int(FirmwareKind::Lua) << 7 << true << true << "de";
        QTest::newRow("8 columns, LF") << int(FirmwareKind::Lua) << 8 << false << true << "de";
        QTest::newRow("8 columns, CR LF, no final line end") << int(FirmwareKind::Lua) << 8 << true << false << "de";
        QTest::newRow("8 columns, English header") << int(FirmwareKind::Lua) << 8 << true << true << "en";
        // The named file comes as ISO-8859-1; the names and the extension below must still arrive
        // as written.
        QTest::newRow("named file (ISO-8859-1), 8 columns, CR LF")
            << int(FirmwareKind::Webcm) << 8 << true << true << "de";
        QTest::newRow("named file (ISO-8859-1), 7 columns, no final line end")
            << int(FirmwareKind::Webcm) << 7 << false << false << "en";
    }

    void listShapes()
    {
        QFETCH(int, firmware);
        QFETCH(int, columns);
        QFETCH(bool, crLf);
        QFETCH(bool, finalLineEnd);
        QFETCH(QString, language);
        CallinglistFixture store;
        QList<CallListEntry> calls = {
            entry("1", "14.12.26 09:12", "Jürgen Müßig", "030123456", "0:03"),
            entry("2", "14.12.26 08:40", "", "01701234567", "0:00"),
            // Outgoing as the list page writes it (the older named file reads a 4 the same).
            entry("4", "13.12.26 18:05", "Café Größe", "0309876543", "1:02"),
        };
        // A non-ASCII extension, read through either encoding.
        calls[0].extension = QStringLiteral("Küche");
        // Two lines per chunk, so line ends fall both inside and at the edge of chunks.
        FakeBoxConfig config = boxWith(FirmwareKind(firmware), calls, 2);
        config.callListColumns = columns;
        config.callListCrLf = crLf;
        config.callListFinalLineEnd = finalLineEnd;
        config.language = language;
        RouterFixture f(kAddress, config);
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("quorvel"));
        f.location->setPrefixis(kPrefixis);

        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), 3);
        QStringList got;
        for (const StoredCall &call : storedCalls(store))
            got << QStringList { QString::number(call.state), call.date, call.number, call.extension, call.line,
                       call.duration }
                       .join(u'|');
        // Every shape gives the same three stored calls: the 4 becomes 3, and the line without
        // extension carries Kitchen from entry.
        QCOMPARE(got,
            strings({ "1|14.12.26 09:12|030123456|Küche|987654|0:03", "2|14.12.26 08:40|01701234567|Kitchen|987654|0:00",
                "3|13.12.26 18:05|0309876543|Kitchen|987654|1:02" }));
        QCOMPARE(cachedName(store, QStringLiteral("030123456")), QStringLiteral("Jürgen Müßig"));
        QCOMPARE(cachedName(store, QStringLiteral("0309876543")), QStringLiteral("Café Größe"));
        // The refresh date is the fixture clock's current time.
        QCOMPARE(store.store().getCallingListRefreshDateForProfile(QStringLiteral("1")).toSecsSinceEpoch(),
            f.clock.now().toSecsSinceEpoch());
    }

    void answersThatAreNoCallList_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("expected");
        const QString header = QStringLiteral("sep=;\nTyp;Datum;Name;Rufnummer;Nebenstelle;Eigene Rufnummer;Dauer\n");
        QTest::newRow("current login page")
            << QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">"
                              "<title>FRITZ!Box</title>\n<script src=\"/js/login.js?lang=de\"></script></head>\n"
                              "<body><main id=\"uiLogin\"><password-input id=\"uiPass\"></password-input>"
                              "</main></body></html>\n")
            << -1;
        QTest::newRow("older login page")
            << QStringLiteral("<html><body><form method=\"POST\" action=\"/login.lua\">\n"
                              "<input type=\"password\" name=\"password\" id=\"uiPass\">\n</form></body></html>\n")
            << -1;
        // Semicolons and a seven-field line do not make an HTML answer a list.
        QTest::newRow("an HTML page with semicolons")
            << QStringLiteral("<html><style>a{b:1;c:2;d:3;e:4;f:5;g:6}</style>\n1;2;3;4;5;6;7\n") << -1;
        // Unlike a file, a download of bare lines without sep= or header is refused.
        QTest::newRow("lines without sep= or header")
            << QStringLiteral("1;14.12.26 09:12;Erika;030123456;Kitchen;987654;0:03\n") << -1;
        // A header of five columns is not accepted.
        QTest::newRow("header of five columns")
            << QStringLiteral("sep=;\nTyp;Datum;Rufnummer;Nebenstelle;Dauer\n1;14.12.26 09:12;0301;K;0:03\n") << -1;
        // One short line refuses the whole answer: even the first, complete line is not stored.
        QTest::newRow("a line shorter than its header")
            << header + QStringLiteral("1;14.12.26 09:12;Erika;030123456;Kitchen;987654;0:03\n"
                                       "1;14.12.26 09:10;Hans;0301;Kitchen;987654\n")
            << -1;
        QTest::newRow("sep= alone") << QStringLiteral("sep=;\n") << -1;
        // A header with no calls is an empty list: 0, and it counts as fetched.
        QTest::newRow("header only") << header << 0;
        // The English header with CR LF is accepted the same way.
        QTest::newRow("header only, CR LF")
            << QStringLiteral("sep=;\r\nType;Date;Name;Number;Country/Area;Extension;Number;Duration\r\n") << 0;
    }

    void answersThatAreNoCallList()
    {
        QFETCH(QString, answer);
        QFETCH(int, expected);
        CallinglistFixture store;
        FakeBoxConfig config = FakeBoxConfig::demo();
        config.callListText = answer;
        RouterFixture f(kAddress, config);
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("quorvel"));
        f.location->setPrefixis(kPrefixis);
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), expected);
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = 1")), 0);
        // Only a list, empty or not, counts as fetched: otherwise the next import asks again.
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = -1 AND callstate = 0")),
            expected < 0 ? 0 : 1);
        // Nothing reaches the cache either, not even a name from a refused answer.
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM caller")), 0);
        QVERIFY(store.store().updatingProfiles().isEmpty());
    }

    void aNumberWithoutNameIsAskedOfTheCacheOnce_data()
    {
        QTest::addColumn<bool>("cacheHoldsOthers");
        QTest::addColumn<int>("lookups");
        // The names of an import go in after its calls: an empty cache has nothing to answer.
        QTest::newRow("empty cache") << false << 0;
        // Two lookups, one each for 0304 and 0305, however often each number appears.
        QTest::newRow("cache with other numbers") << true << 2;
    }

    void aNumberWithoutNameIsAskedOfTheCacheOnce()
    {
        QFETCH(bool, cacheHoldsOthers);
        QFETCH(int, lookups);
        CallinglistFixture store;
        fileLocation();
        if (cacheHoldsOthers)
            store.insertCaller(QStringLiteral("0399"), QStringLiteral("Someone Else"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        writeFile(path,
            "sep=;\r\nTyp;Datum;Name;Rufnummer;Nebenstelle;Eigene Rufnummer;Dauer\r\n"
            "1;14.12.26 09:12;;0304;K;1;0:01\r\n1;14.12.26 09:11;;0304;K;1;0:01\r\n"
            "2;14.12.26 09:10;;0305;K;1;0:01\r\n1;14.12.26 09:09;;0304;K;1;0:01\r\n"
            "3;14.12.26 09:08;Named Later;0305;K;1;0:01\r\n1;14.12.26 09:07;;0305;K;1;0:01\r\n");
        // Counts each statement run by its SQL text from here on.
        StatementTrace trace;
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), path, QStringLiteral("1")), 6);
        const QString lookup = QStringLiteral("SELECT 1 FROM caller WHERE phonenumber = ? LIMIT 1");
        const QString insert = QStringLiteral("INSERT INTO caller (phonenumber, name, abid, label) VALUES (?, ?, ?, ?)");
        QCOMPARE(trace.runs(lookup), lookups);
        // A name that a later line brings is still taken, once.
        QCOMPARE(trace.runs(insert), 1);
        QCOMPARE(cachedName(store, QStringLiteral("0305")), QStringLiteral("Named Later"));
        // 0304 never had a name: no row.
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM caller WHERE phonenumber = '0304'")), 0);
        // The unrelated cached row stays as it was.
        QCOMPARE(cachedName(store, QStringLiteral("0399")), cacheHoldsOthers ? QStringLiteral("Someone Else") : QString());
    }

    void everyStatementUsesAnIndex()
    {
        CallinglistFixture store;
        RouterFixture f(kAddress, FakeBoxConfig::demo());
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("quorvel"));
        f.location->setPrefixis(kPrefixis);
        // The store keeps its connection on this thread: the hook goes on before its first use.
        StatementTrace trace;
        // Two smart lists, so the counter and list queries bring smart-list conditions among the
        // checked statements.
        QVERIFY(store.store().insertSmartList(QStringLiteral("1"), QStringLiteral("Today"), { { 0, 0, QString() } }));
        QVERIFY(store.store().insertSmartList(
            QStringLiteral("1"), QStringLiteral("Two days ago"), { { 0, 7, QStringLiteral("2") } }));
        // Only statements run after the setup count.
        trace.clear();

        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), 5);
        // Again: the list overlaps the store, so every line goes through the duplicate check. Nothing
        // is new, so the counters are not worked out again.
        f.clock.advance(60000);
        trace.clear();
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), 0);
        const QStringList secondImport = trace.statements();
        // The duplicate check, bound to the location's profile and its negated form, the minute,
        // the number, a state for negated rows and an upper rowid bound.
        QVERIFY(secondImport.contains(
            QStringLiteral("SELECT 1 FROM callinglist WHERE profile IN (?, -?) AND calldate = ? AND phonenumber = ? "
                           "AND (profile > 0 OR callstate = ?) AND rowid <= ? LIMIT 1")));
        QVERIFY(!secondImport.join(u'\n').contains(QLatin1String("GROUP BY callstate")));

        // Lists for filters 0, 2 and 7, the counters and a cache search add the statements the
        // import does not run.
        store.store().getCallerlistForProfile(QStringLiteral("1"), 0, QString(), QString(), QString(), QString(), 50);
        store.store().getCallerlistForProfile(QStringLiteral("1"), 2, QString(), QString(), QString(), QString(), 50);
        store.store().getCallerlistForProfile(QStringLiteral("1"), 7, QString(), QString(), QString(), QString(), 50);
        store.store().refreshCallsCounterForProfile(QStringLiteral("1"));
        QVERIFY(store.store().searchCallerNameForPhoneNumber(QStringLiteral("030123456")));

        QStringList statements = secondImport + trace.statements();
        statements.removeDuplicates();
        SqliteDatabase db = store.db();
        int checked = 0;
        for (const QString &sql : std::as_const(statements)) {
            // Only statements touching the two tables are checked.
            if (!sql.contains(QLatin1String("callinglist")) && !sql.contains(QLatin1String("caller")))
                continue;
            // A plain INSERT ... VALUES reads no table, so it has no scan to check.
            if (sql.startsWith(QLatin1String("INSERT")))
                continue;
            // A plan detail starting with SCAN on either table means a pass over the whole table;
            // a SEARCH by index passes.
            SqliteStatement plan = db.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
            QVERIFY2(plan.isValid(), qPrintable(sql));
            while (plan.step() == SqliteStatement::Step::Row) {
                const QString detail = plan.text("detail");
                QVERIFY2(!detail.startsWith(QLatin1String("SCAN callinglist"))
                        && !detail.startsWith(QLatin1String("SCAN caller")),
                    qPrintable(detail + QStringLiteral(" in ") + sql));
            }
            ++checked;
        }
        // At least ten statements must have been checked, so a test that skipped them all fails.
        QVERIFY2(checked >= 10, qPrintable(statements.join(u'\n')));
    }

    void badgeText_data()
    {
        QTest::addColumn<QVariant>("newCallsDefault");
        QTest::addColumn<QVariant>("missedDefault");
        QTest::addColumn<int>("missed");
        QTest::addColumn<QString>("expected");
        // New calls 3 and missed 2 with both badges on give "3 | 2"; with no missed calls only the
        // new count shows.
        QTest::newRow("both, missed") << QVariant(true) << QVariant(true) << 2 << "3 | 2";
        QTest::newRow("both, none missed") << QVariant(true) << QVariant(true) << 0 << "3";
        QTest::newRow("new calls only") << QVariant(true) << QVariant(false) << 2 << "3";
        QTest::newRow("missed only") << QVariant(false) << QVariant(true) << 2 << "2";
        // An absent badgeNewCalls counts as off: only the missed count shows.
        QTest::newRow("absent, missed") << QVariant() << QVariant(true) << 2 << "2";
        // Both absent: an empty text, as when new calls are off and none are missed.
        QTest::newRow("nothing") << QVariant() << QVariant() << 2 << "";
        QTest::newRow("missed off, none missed") << QVariant(false) << QVariant(true) << 0 << "";
    }

    void badgeText()
    {
        QFETCH(QVariant, newCallsDefault);
        QFETCH(QVariant, missedDefault);
        QFETCH(int, missed);
        QFETCH(QString, expected);
        if (newCallsDefault.isValid())
            UserDefaults::standard().setValue(QStringLiteral("badgeNewCalls"), newCallsDefault);
        if (missedDefault.isValid())
            UserDefaults::standard().setValue(QStringLiteral("badgeNewAbsentiaCalls"), missedDefault);
        QCOMPARE(CallListImport::badgeText(3, missed), expected);
    }

    void aKilledImportLeavesNothing()
    {
        CallinglistFixture store;
        fileLocation();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        writeFile(path,
            "1;14.12.26 09:12;;0301;K;1;0:01\n1;14.12.26 09:11;;0302;K;1;0:01\n1;14.12.26 09:10;;0303;K;1;0:01\n");
        // A child process runs the import so it can die midway without ending the test.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The process dies in the middle of the import, after two calls were inserted.
            CallListImport::setAddressBookSearch([](const QString &number, const QStringList &) {
                // The lookup for 0303 ends the child with status 3 through _exit, which runs no
                // destructors and no exit handlers.
                if (number == QLatin1String("0303"))
                    _exit(3);
                return QStringList();
            });
            CallListImport::getCSVListFromHost(store.store(), path, QStringLiteral("1"));
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        // Status 3 shows the child died in that lookup rather than finishing with 0.
        QCOMPARE(WEXITSTATUS(status), 3);
        // Nothing the child wrote before it died is in the file.
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist")), 0);
        // Run again: the whole list.
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), path, QStringLiteral("1")), 3);
    }

    void parseCallDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        // A two-digit year is read as 20xx: 26 gives 2026.
        QTest::newRow("two-digit year") << "14.12.26 09:12" << QDateTime(QDate(2026, 12, 14), QTime(9, 12));
        QTest::newRow("four-digit year") << "01.03.2011 23:59" << QDateTime(QDate(2011, 3, 1), QTime(23, 59));
        QTest::newRow("no time") << "14.12.26" << QDateTime();
        QTest::newRow("bad day") << "32.12.26 09:12" << QDateTime();
        QTest::newRow("letters") << "ab.12.26 09:12" << QDateTime();
        // A three-digit year gives 15 characters and is refused, though every part is a number.
        QTest::newRow("15 characters") << "14.12.026 09:12" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }

    void parseCallDate()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        QCOMPARE(CallListImport::parseCallDate(text), expected);
    }
};

QTEST_MAIN(TestCallImport)
#include "tst_callimport.moc"
