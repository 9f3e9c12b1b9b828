// The call monitor and the call list together, against one simulated router on loopback: the
// imports that ended calls start, and the notifications that show what the router's list and
// feed say, as a notification service that reads markup receives them on a private session bus.
#include "CallListImport.h"
#include "CallMonitorFeed.h"
#include "CallNotifier.h"
#include "CallMonitorServices.h"
#include "FreedesktopNotificationCenter.h"
#include "ImportAfterCalls.h"
#include "QVCallinglist.h"
#include "RecordingNotificationServer.h"
#include "RouterFixture.h"
#include "StreamListener.h"

#include <QScopeGuard>
#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;
using quorvel::fakebox::CallListEntry;
using quorvel::fakebox::CallMonitorFeed;
using quorvel::fakebox::FakeBox;
using quorvel::fakebox::FakeBoxConfig;
using quorvel::test::RecordingNotificationServer;

namespace {

const QString kAddress = FakeBox::processLoopbackAddress(13).toString();
const QByteArray T = QByteArrayLiteral("14.12.26 12:00:00");

// What the program registers: the import on a thread of its own, into the shared store.
struct ProgramImport final : CallListImportStarter
{
    void loadCSVListDatainBackground(const QString &path) override { CallListImport::loadCSVListDatainBackground(path); }
};

CallListEntry entry(const QString &name, const QString &number)
{
    return { QStringLiteral("1"), QStringLiteral("14.12.26 09:12"), name, number, QStringLiteral("Kitchen"),
        QStringLiteral("987654"), QStringLiteral("0:01") };
}

const QString kMarkupName = QStringLiteral("<img src=\"file:///etc/hostname\"><a href=\"https://example.org/\">Bank</a> "
                                           "<b>bold</b><h1>big</h1> & Co");
const QString kLongName = QString(20000, QLatin1Char('W'));

} // namespace

class TestFeedImports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isRegistered());
        QVERIFY(QVCallinglist::sharedInstance());
        CallMonitorServices::registerCallListImport(&m_import);
    }

    void cleanupTestCase() { CallMonitorServices::registerCallListImport(nullptr); }

    // Nine calls that end within a second are fetched with one download of the router's list;
    // the names that download brings are shown as the text they are, however they look.
    void burstOfEndedCallsAndTheNamesItBrings()
    {
        ImportAfterCalls::quietMs = 500;
        const auto restore = qScopeGuard([] { ImportAfterCalls::quietMs = 3000; });
        FakeBoxConfig config = FakeBoxConfig::demo();
        config.callList = { entry(kMarkupName, QStringLiteral("0301234")), entry(kLongName, QStringLiteral("0309999")) };
        RouterFixture f(kAddress, config);
        QVERIFY(f.started);
        auto feed = std::make_unique<CallMonitorFeed>();
        CallMonitorFeed *router = feed.get();
        QVERIFY(f.box.addService(std::move(feed)));
        f.location->setUserName(QStringLiteral("quorvel"));
        f.location->setPrefixis({ QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30") });
        f.location->setUseCallmonitor(true);
        f.location->setUseNotifications(true);

        FreedesktopNotificationCenter center(QDBusConnection::sessionBus());
        StreamListener listener(&center);
        listener.setPort(router->port());
        listener.connect(kAddress);
        QTRY_VERIFY(listener.isConnected());
        QTRY_COMPARE(router->clientCount(), 1);

        f.box.clearRequests();
        for (int id = 0; id < 9; ++id) {
            router->sendLine(CallMonitorFeed::ringLine(T, id, "0307777", "987654", "SIP0"));
            router->sendLine(CallMonitorFeed::disconnectLine(T, id, 0));
        }
        const auto downloads = [&f] {
            int count = 0;
            for (const auto &request : f.box.requestLog().forPath(QStringLiteral("/fon_num/foncalls_list.lua")))
                count += request.query.contains("csv=") ? 1 : 0;
            return count;
        };
        QTRY_COMPARE_WITH_TIMEOUT(downloads(), 1, quorvel::test::hangMs);
        QTRY_VERIFY(QVCallinglist::sharedInstance()->updatingProfiles().isEmpty());
        // Well past the quiet time: nothing more comes.
        QTest::qWait(1500);
        QCOMPARE(downloads(), 1);
        qInfo().noquote() << "Requests after nine ended calls:";
        for (const auto &request : f.box.requestLog().all())
            qInfo().noquote() << "  " << request.maskedSummary();

        // The eighteen events went past the notifier before the download began: six were shown,
        // the rest summed up. The three rings below are shown each on its own only once that
        // summary is over (it ends a second after its last count; on a busy machine later).
        QTRY_VERIFY_WITH_TIMEOUT(listener.notifier().summedUp() == 0, quorvel::test::hangMs);

        // The names the download brought, and a number from the feed, as the service receives them.
        m_server.clear();
        router->sendLine(CallMonitorFeed::ringLine(T, 20, "0301234", "987654", "SIP0"));
        router->sendLine(CallMonitorFeed::ringLine(T, 21, "0309999", "987654", "SIP0"));
        router->sendLine(CallMonitorFeed::ringLine(T, 22, "<a href=\"https://example.org/\">0305</a>", "987654", "SIP0"));
        QTRY_COMPARE(m_server.notifications().size(), 3);
        const QList<RecordingNotificationServer::Notification> shown = m_server.notifications();
        for (const auto &notification : shown)
            qInfo().noquote() << "Body received:" << notification.body;
        QCOMPARE(shown.at(0).body,
            QStringLiteral("&lt;img src=&quot;file:///etc/hostname&quot;&gt;&lt;a href=&quot;https://example.org/&quot;&gt;"
                           "Bank&lt;/a&gt; &lt;b&gt;bold&lt;/b&gt;&lt;h1&gt;big&lt;/h1&gt; &amp; Co\n"
                           "0301234\nLine: 987654"));
        const QString longLine = shown.at(1).body.section(QLatin1Char('\n'), 0, 0);
        QCOMPARE(longLine.size(), FreedesktopNotificationCenter::maxLineLength);
        QVERIFY(longLine.endsWith(QChar(0x2026)));
        QCOMPARE(shown.at(1).body.section(QLatin1Char('\n'), 1), QStringLiteral("0309999\nLine: 987654"));
        QCOMPARE(shown.at(2).body,
            QStringLiteral("Unknown caller\n&lt;a href=&quot;https://example.org/&quot;&gt;0305&lt;/a&gt;\nLine: 987654"));
        listener.disconnect();
    }

private:
    RecordingNotificationServer m_server;
    ProgramImport m_import;
};

QTEST_GUILESS_MAIN(TestFeedImports)
#include "tst_feedimports.moc"
