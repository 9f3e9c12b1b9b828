#include "CallMonitorFeed.h"
#include "FakeBox.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "SqliteDatabase.h"
#include "StreamListener.h"
#include "UserDefaults.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace quorvel;
using quorvel::fakebox::CallMonitorFeed;
using quorvel::fakebox::FailureMode;
using quorvel::fakebox::FakeBox;
using quorvel::fakebox::FakeBoxConfig;

namespace {

const QString kCallList = QStringLiteral("/fon_num/foncalls_list.lua");
const QString kLogin = QStringLiteral("/login_sid.lua");

QString key(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

Q_DECLARE_METATYPE(FailureMode)

// The program itself with one location stored the way the preferences store it (its password in
// the session's keyring) against the router simulator with the demo scenario: the start
// activates the location, opens the call-monitor feed and imports the call list, and the
// program ends promptly on SIGTERM whatever the router does meanwhile.
class TestConfiguredStart : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeBox> m_box;
    CallMonitorFeed *m_feed = nullptr;
    QString m_address;
    QByteArray m_log;

    bool ready() const { return m_box->ports().http == 80 && m_feed->port() == StreamListener::routerPort; }

    UserDefaults &defaults() { return UserDefaults::standard(); }

    // Through the locations manager, as the preferences window adds a location.
    std::shared_ptr<QVPreferences> storeLocation(const QString &password)
    {
        QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
        for (const auto &location : manager.locations())
            manager.removeLocationForID(location->uid());
        const QString uid = manager.addNewLocation();
        auto location = manager.locationPreferencesForUID(uid);
        if (!location)
            return nullptr;
        location->setLocationName(QStringLiteral("Home"));
        location->setHostName(m_address);
        location->setUserName(m_box->config().users.first().name);
        location->setPassWord(password);
        location->setUseLUA(true);
        location->setUseCallmonitor(true);
        if (!location->save())
            return nullptr;
        defaults().setValue(key("CurrentLocation"), uid);
        defaults().setValue(key("ListAtStartup"), true);
        // No caller-list window to open yet; keep the start to what is built.
        defaults().setValue(key("showCallinglistOnStart"), 0);
        defaults().synchronize();
        return location;
    }

    qint64 storedProfile(const QString &uid)
    {
        UserDefaults::resetStandard();
        return defaults().value(key("Locations")).toMap().value(uid).toMap().value(key("Profile")).toLongLong();
    }

    int storedCalls(qint64 profile)
    {
        SqliteDatabase db(QVCallinglist::dbPath());
        SqliteStatement count = db.prepare(QStringLiteral("SELECT COUNT(*) FROM callinglist WHERE profile = ?"));
        count.bindAll({profile});
        return count.step() == SqliteStatement::Step::Row ? int(count.int64At(0)) : -1;
    }

    void start(QProcess &quorvel)
    {
        m_log.clear();
        quorvel.setProcessChannelMode(QProcess::SeparateChannels);
        quorvel.start(QStringLiteral(QUORVEL_EXECUTABLE), {});
        QVERIFY(quorvel.waitForStarted());
        QTRY_VERIFY2_WITH_TIMEOUT(readLog(quorvel).contains("Quorvel started"), m_log.constData(), quorvel::test::hangMs);
    }

    const QByteArray &readLog(QProcess &quorvel)
    {
        m_log += quorvel.readAllStandardError();
        return m_log;
    }

    // SIGTERM ends the program with 0; the simulator keeps answering meanwhile. How long it
    // takes is logged: a loaded machine makes the figure, only a hang fails.
    void terminateInTime(QProcess &quorvel)
    {
        QVERIFY2(quorvel.state() == QProcess::Running, readLog(quorvel).constData());
        QElapsedTimer took;
        took.start();
        ::kill(static_cast<pid_t>(quorvel.processId()), SIGTERM);
        QTRY_VERIFY2_WITH_TIMEOUT(quorvel.state() == QProcess::NotRunning, readLog(quorvel).constData(), quorvel::test::hangMs);
        qInfo("ended %lld ms after SIGTERM", took.elapsed());
        QCOMPARE(quorvel.exitStatus(), QProcess::NormalExit);
        QVERIFY2(quorvel.exitCode() == 0, readLog(quorvel).constData());
    }

private slots:
    void initTestCase()
    {
        // New locations take profile numbers the store has not used, as in the program.
        QVCallinglist::registerSharedStore();
        m_box = std::make_unique<FakeBox>(FakeBoxConfig::demo());
        auto feed = std::make_unique<CallMonitorFeed>();
        m_feed = feed.get();
        QVERIFY(m_box->addService(std::move(feed)));
        fakebox::FakeBoxPorts ports = fakebox::FakeBoxPorts::any();
        ports.http = 80;
        ports.callMonitor = StreamListener::routerPort;
        m_address = FakeBox::processLoopbackAddress(14).toString();
        QVERIFY2(m_box->start(m_address, ports), qPrintable(m_box->errorString()));
    }

    void cleanupTestCase() { m_box->stop(); }

    void init()
    {
        m_box->clearFailures();
        m_box->clearRequests();
    }

    void everyStoredLocationHasAProfile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("the manager's new location") << "manager";
        QTest::newRow("made with profile 0") << "profile 0";
        QTest::newRow("made with profile -1 (trial login)") << "profile -1";
    }

    void everyStoredLocationHasAProfile()
    {
        QFETCH(QString, path);
        QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
        std::shared_ptr<QVPreferences> location;
        if (path == QLatin1String("manager")) {
            location = manager.locationPreferencesForUID(manager.addNewLocation());
        } else {
            location = QVPreferences::initWithProfileID(path == QLatin1String("profile 0") ? 0 : -1);
            location->setUid(QStringLiteral("HAND-MADE"));
        }
        QVERIFY(location);
        location->setHostName(m_address);
        QVERIFY(location->save());
        QVERIFY(storedProfile(location->uid()) >= 1);
        QCOMPARE(location->activeProfileInt(), storedProfile(location->uid()));
        // Read back, the dialing prefixes the import needs are there.
        const auto reread = QVPreferences::initWithLocationUID(location->uid());
        QCOMPARE(reread->prefixis().size(), 4);
    }

    void removingTheLastLocationMakesTheNextStartAFirstStart()
    {
        QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
        UserDefaults::resetStandard();
        manager.updateProfiles();
        if (manager.locations().isEmpty())
            manager.addNewLocation();
        for (const auto &location : manager.locations())
            QVERIFY(manager.removeLocationForID(location->uid()));
        UserDefaults::resetStandard();
        QVERIFY(!defaults().contains(key("Locations")));
        QVERIFY(!defaults().contains(key("CurrentLocation")));
    }

    void startConnectsAndImportsEveryCall()
    {
        if (!ready())
            QSKIP("the router's ports 80 and 1012 are not available on loopback");
        const auto location = storeLocation(m_box->config().users.first().password);
        QVERIFY(location);
        const qint64 profile = storedProfile(location->uid());
        QVERIFY(profile >= 1);

        QProcess quorvel;
        start(quorvel);
        QTRY_COMPARE_WITH_TIMEOUT(m_feed->clientCount(), 1, quorvel::test::hangMs);
        // Every call of the demo list, the older days included.
        QTRY_COMPARE_WITH_TIMEOUT(storedCalls(profile), int(m_box->config().callList.size()), quorvel::test::hangMs);
        QVERIFY(!m_box->requestLog().forPath(QStringLiteral("/query.lua")).isEmpty());
        terminateInTime(quorvel);
        QTRY_COMPARE(m_feed->clientCount(), 0);
        UserDefaults::resetStandard();
        QVERIFY(defaults().value(key("autoUpdateReverseSearch")).toBool());
        // A plain configured start logs no error.
        QVERIFY2(!m_log.contains("Error"), m_log.constData());
    }

    // The tray icon comes first: the locations, with their passwords from the keyring, are loaded
    // only after it. A location without a stored password says so in the log when it loads.
    void trayIsUpBeforeTheLocationsLoad()
    {
        UserDefaults::resetStandard();
        const QString uid = QStringLiteral("NO-PASSWORD-LOCATION");
        defaults().setValue(key("Locations"),
            QVariantMap{{uid, QVariantMap{{key("Profile"), 1}, {key("Name"), key("Without password")},
                                  {key("Host"), m_address}, {key("userName"), m_box->config().users.first().name},
                                  {key("CallMonitor"), false}}}});
        defaults().setValue(key("CurrentLocation"), uid);
        defaults().setValue(key("showCallinglistOnStart"), 0);
        defaults().synchronize();

        QProcess quorvel;
        start(quorvel);
        const QByteArray loaded = "no password is stored in the keyring for location " + uid.toLatin1();
        QTRY_VERIFY2_WITH_TIMEOUT(readLog(quorvel).contains(loaded), m_log.constData(), quorvel::test::hangMs);
        QVERIFY2(m_log.indexOf("Quorvel started") < m_log.indexOf(loaded), m_log.constData());
        terminateInTime(quorvel);
    }

    void terminationWhileTheRouterStalls_data()
    {
        QTest::addColumn<QString>("stalledPath");
        QTest::addColumn<bool>("wrongPassword");
        QTest::newRow("a login stalls") << kLogin << false;
        QTest::newRow("the call-list import stalls") << kCallList << false;
        QTest::newRow("the wrong-password alert is open") << QString() << true;
    }

    void terminationWhileTheRouterStalls()
    {
        QFETCH(QString, stalledPath);
        QFETCH(bool, wrongPassword);
        if (!ready())
            QSKIP("the router's ports 80 and 1012 are not available on loopback");
        const auto location = storeLocation(wrongPassword ? QStringLiteral("not-the-password")
                                                          : m_box->config().users.first().password);
        QVERIFY(location);
        const qint64 profile = storedProfile(location->uid());
        if (!stalledPath.isEmpty())
            m_box->failNext(FailureMode::StallAfterHeader, stalledPath, -1);

        QProcess quorvel;
        start(quorvel);
        if (wrongPassword) {
            // Shown from the event loop once the start has finished, so the program still answers.
            QTRY_VERIFY2_WITH_TIMEOUT(readLog(quorvel).contains("alert shown"), m_log.constData(), quorvel::test::hangMs);
            QVERIFY2(m_log.indexOf("Quorvel started") < m_log.indexOf("alert shown"), m_log.constData());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!m_box->requestLog().forPath(stalledPath).isEmpty(), quorvel::test::hangMs);
        }
        terminateInTime(quorvel);
        // Nothing half: a stalled list leaves the store without calls of the profile.
        if (stalledPath == kCallList || stalledPath == kLogin)
            QCOMPARE(storedCalls(profile), 0);
    }
};

QTEST_GUILESS_MAIN(TestConfiguredStart)
#include "tst_configuredstart.moc"
