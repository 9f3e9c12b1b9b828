#include "CallMonitorFeed.h"
#include "FakeBox.h"
#include "QVPreferences.h"
#include "StreamListener.h"
#include "UserDefaults.h"

#include <QProcess>
#include <QTest>

#include <csignal>

using namespace quorvel;
using quorvel::fakebox::CallMonitorFeed;
using quorvel::fakebox::FakeBox;

// The program itself with one location stored (its password in the session's keyring) against
// the router simulator: the start activates the location and opens the call-monitor feed.
class TestConfiguredStart : public QObject
{
    Q_OBJECT

private slots:
    void startConnectsTheCallMonitor()
    {
        FakeBox box;
        auto feed = std::make_unique<CallMonitorFeed>();
        CallMonitorFeed *monitor = feed.get();
        QVERIFY(box.addService(std::move(feed)));
        fakebox::FakeBoxPorts ports = fakebox::FakeBoxPorts::any();
        ports.http = 80;
        ports.callMonitor = StreamListener::routerPort;
        const QString address = FakeBox::processLoopbackAddress(14).toString();
        QVERIFY2(box.start(address, ports), qPrintable(box.errorString()));
        // The program reaches the router's web pages and feed on their fixed ports only.
        if (box.ports().http != 80 || monitor->port() != StreamListener::routerPort)
            QSKIP("the router's ports 80 and 1012 are not available on loopback");

        auto location = QVPreferences::initWithProfileID(1);
        location->setUid(QStringLiteral("START-LOCATION"));
        location->setLocationName(QStringLiteral("Home"));
        location->setHostName(address);
        location->setUserName(box.config().users.first().name);
        location->setPassWord(box.config().users.first().password);
        location->setUseLUA(true);
        location->setUseCallmonitor(true);
        const auto saved = location->save();
        QVERIFY2(saved, qPrintable(saved.message()));
        UserDefaults::standard().setValue(QStringLiteral("CurrentLocation"), location->uid());
        // No caller-list window to open yet; keep the start to what is built.
        UserDefaults::standard().setValue(QStringLiteral("showCallinglistOnStart"), 0);
        QVERIFY(UserDefaults::standard().synchronize());

        QProcess quorvel;
        quorvel.setProcessChannelMode(QProcess::SeparateChannels);
        quorvel.start(QStringLiteral(QUORVEL_EXECUTABLE), {});
        QVERIFY(quorvel.waitForStarted());
        QByteArray log;
        const auto readLog = [&] { log += quorvel.readAllStandardError(); return log; };
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains("Quorvel started"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(monitor->clientCount(), 1, 20000);
        // The activation asked the router for its WLAN state and the configured start wrote its default.
        QTRY_VERIFY_WITH_TIMEOUT(!box.requestLog().forPath(QStringLiteral("/query.lua")).isEmpty(), 20000);
        QVERIFY2(quorvel.state() == QProcess::Running, readLog().constData());

        ::kill(static_cast<pid_t>(quorvel.processId()), SIGTERM);
        // Keep the simulator answering while the program finishes what it asked the router.
        QTRY_VERIFY2_WITH_TIMEOUT(quorvel.state() == QProcess::NotRunning, readLog().constData(), 20000);
        QCOMPARE(quorvel.exitStatus(), QProcess::NormalExit);
        QVERIFY2(quorvel.exitCode() == 0, readLog().constData());
        QTRY_COMPARE(monitor->clientCount(), 0);
        UserDefaults::resetStandard();
        QVERIFY(UserDefaults::standard().value(QStringLiteral("autoUpdateReverseSearch")).toBool());
        box.stop();
    }
};

QTEST_GUILESS_MAIN(TestConfiguredStart)
#include "tst_configuredstart.moc"
