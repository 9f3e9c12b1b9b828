#include "CallDateFormatter.h"
#include "CallMonitorFeed.h"
#include "CallMonitorServices.h"
#include "CallNotifier.h"
#include "FakeBox.h"
#include "FreedesktopNotificationCenter.h"
#include "ImportAfterCalls.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "QVCallinglist.h"
#include "QVPreferencesManager.h"
#include "QVStatusMenu.h"
#include "QVScriptManager.h"
#include "RecordingNotificationServer.h"
#include "StreamListener.h"
#include "UpdatePacer.h"
#include "Timeouts.h"
#include "UserDefaults.h"
#include "methods.h"

#include <QDir>

#include <algorithm>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace quorvel;
using quorvel::fakebox::CallMonitorFeed;
using quorvel::fakebox::FakeBox;
using quorvel::test::RecordingNotificationServer;

namespace {
// This process's own loopback address, so that it can run beside other tests on port 1012.
const QString kAddress = FakeBox::processLoopbackAddress(12).toString();
const QByteArray T = QByteArrayLiteral("10.01.24 12:00:00");

// Warnings of the call monitor that say lines were dropped.
QAtomicInt droppedWarnings;
QtMessageHandler previousHandler = nullptr;
void countDropWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("lines dropped")))
        droppedWarnings.fetchAndAddRelaxed(1);
    previousHandler(type, context, message);
}

// The other parts the call monitor reaches, standing in for the program's own at their interfaces.
struct Services final : ReverseSearchStarter, CallListImportStarter, MemoSource, CallMonitorDisplay
{
    QList<QStringList> reverseSearches;
    int imports = 0;
    int windowOpened = 0;
    void reverseSearchInBackground(const QString &connID, const QString &number) override
    {
        reverseSearches << QStringList{connID, number};
    }
    void loadCSVListDatainBackground(const QString &path) override
    {
        QVERIFY(path.isEmpty());
        ++imports;
    }
    QStringList getDetailMemoWithID(qint64 id) override
    {
        return {QStringLiteral("Subject %1").arg(id), QStringLiteral("Body")};
    }
    void openCallmonitorWindow() override { ++windowOpened; }
};
} // namespace

// The call-monitor client against the simulator's feed on loopback, with call notifications going
// to a recording notification service on a private session bus.
class TestStreamListener : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        Timeouts::callMonitorRetryMs = 20;
        ImportAfterCalls::quietMs = 20;
        QVERIFY(m_server.isRegistered());
    }

    void init()
    {
        m_services = std::make_unique<Services>();
        CallMonitorServices::registerReverseSearch(m_services.get());
        CallMonitorServices::registerCallListImport(m_services.get());
        CallMonitorServices::registerMemos(m_services.get());
        CallMonitorServices::registerDisplay(m_services.get());

        m_prefs = QVPreferences::initWithDummy();
        m_prefs->setUseCallmonitor(true);
        m_prefs->setUseNotifications(true);
        m_prefs->setUseReverseSearch(true);
        m_prefs->setExtensions({ExtensionEntry{QStringLiteral("612"), QStringLiteral("Kitchen"), QStringLiteral("DECT"), true},
                                ExtensionEntry{QStringLiteral("611"), QStringLiteral("Office"), QStringLiteral("DECT"), true}});
        QVPreferencesManager::sharedManager().setCurrentPreferences(m_prefs);
        UserDefaults::standard().remove(QStringLiteral("monitorOpenExternCalls"));
        m_server.clear();

        m_box = std::make_unique<FakeBox>();
        auto feed = std::make_unique<CallMonitorFeed>();
        m_feed = feed.get();
        QVERIFY(m_box->addService(std::move(feed)));
        fakebox::FakeBoxPorts ports = fakebox::FakeBoxPorts::any();
        ports.callMonitor = StreamListener::routerPort;
        QVERIFY2(m_box->start(kAddress, ports), qPrintable(m_box->errorString()));

        m_center = std::make_unique<FreedesktopNotificationCenter>(QDBusConnection::sessionBus());
        m_listener = std::make_unique<StreamListener>(m_center.get());
        m_messages = 0;
        NotificationCenter::defaultCenter().addObserver(QStringLiteral("RELOADCURRENTCALLS"), m_listener.get(),
                                                        [this](QObject *) { ++m_messages; });
        m_listener->setPort(m_feed->port());
        m_listener->connect(kAddress);
        QTRY_VERIFY(m_listener->isConnected());
        QTRY_COMPARE(m_feed->clientCount(), 1);
    }

    void cleanup()
    {
        QVERIFY(QVScriptManager::sharedManager().waitForIdle(20000));
        // Once every notification of this test is answered (an update waits for the answer to the
        // one it updates), nothing of it can reach the next one's recording.
        QTRY_VERIFY(m_center->isSettled());
        m_listener.reset();
        m_center.reset();
        m_box.reset();
        CallMonitorServices::registerReverseSearch(nullptr);
        CallMonitorServices::registerCallListImport(nullptr);
        CallMonitorServices::registerMemos(nullptr);
        CallMonitorServices::registerDisplay(nullptr);
    }

    void answeredIncomingCall()
    {
        // a name the store's name cache knows
        QVERIFY(QVCallinglist::sharedInstance());
        QVERIFY(QVCallinglist::sharedInstance()->insertCallerWithName(QStringLiteral("Anna"), QStringLiteral("0301234"),
                                                                      QStringLiteral("ab-1"), QString()));
        const QString ringLog = scriptLog(QStringLiteral("onring"), {true, false, false, false});
        const QString endLog = scriptLog(QStringLiteral("onend"), {false, true, false, false});

        send(CallMonitorFeed::ringLine(T, 0, "0301234", "5551", "SIP0"));
        QCOMPARE(calls().size(), 1);
        MonitorCall call = calls().first();
        QCOMPARE(call.cmd, QStringLiteral("RING"));
        QCOMPARE(call.calltime, QString::fromLatin1(T));
        QCOMPARE(call.connID, QStringLiteral("0"));
        QCOMPARE(call.number, QStringLiteral("0301234"));
        QCOMPARE(call.line, QStringLiteral("5551"));
        QCOMPARE(call.msn, QStringLiteral("SIP0"));
        QCOMPARE(call.extension, QString());
        QCOMPARE(call.calltype, int(CallStateIncoming));
        QCOMPARE(call.contact.name, QStringLiteral("Anna"));
        QVERIFY(!call.connected);
        QVERIFY(call.showCall);
        QCOMPARE(call.uid.size(), 36);
        QVERIFY(m_services->reverseSearches.isEmpty()); // named: no reverse search
        QVERIFY(m_listener->extensions().isEmpty());
        QTRY_COMPARE(m_server.notifications().size(), 1);
        QCOMPARE(m_server.notifications().at(0).summary, QStringLiteral("Incoming call"));
        QCOMPARE(m_server.notifications().at(0).body, QStringLiteral("Anna\n0301234\nLine: 5551"));

        send(CallMonitorFeed::connectLine(T, 0, "12", "0301234"));
        call = calls().first();
        QCOMPARE(call.cmd, QStringLiteral("CONNECT"));
        QVERIFY(call.connected);
        QCOMPARE(call.extension, QStringLiteral("12"));
        QCOMPARE(call.extensionTitle, QStringLiteral("Kitchen"));
        QCOMPARE(m_listener->extensions(), (QMap<QString, int>{{QStringLiteral("612"), ExtensionInCall}}));
        QCOMPARE(m_listener->connIDs(), (QMap<QString, QString>{{QStringLiteral("0"), QStringLiteral("12")}}));
        QCOMPARE(m_services->imports, 0);

        send(CallMonitorFeed::disconnectLine(T, 0, 3725));
        call = calls().first();
        QCOMPARE(call.cmd, QStringLiteral("DISCONNECT"));
        QCOMPARE(call.calltype, int(CallStateIncoming));
        QCOMPARE(call.connID, QStringLiteral("-1"));
        QCOMPARE(call.duration, QStringLiteral("3725"));
        QVERIFY(call.dateEnd.isValid());
        QCOMPARE(m_listener->extensions(), (QMap<QString, int>{{QStringLiteral("612"), ExtensionFree}}));
        QVERIFY(m_listener->connIDs().isEmpty());
        QTRY_COMPARE(m_services->imports, 1);
        QTRY_COMPARE(m_server.notifications().size(), 2);
        QCOMPARE(m_server.notifications().at(1).summary, QStringLiteral("Call finished"));
        QCOMPARE(m_server.notifications().at(1).body, QStringLiteral("Anna\n0301234\nDuration: 01:02:05"));
        // the ringing call's notification updated in place
        QCOMPARE(m_server.notifications().at(1).replacesId, m_server.notifications().at(0).id);
        QVERIFY(m_server.closedIds().isEmpty());

        QVERIFY(QVScriptManager::sharedManager().waitForIdle(20000));
        QCOMPARE(logLines(ringLog), QStringList{QStringLiteral("0")});  // state 1 with the connection id
        QCOMPARE(logLines(endLog), QStringList{QStringLiteral("-1")}); // state 2, the call has ended
        QCOMPARE(m_services->windowOpened, 0); // the notification centre is chosen
    }

    void missedCallIsSticky()
    {
        send(CallMonitorFeed::ringLine(T, 1, "#0301234#", "5551", "SIP0"));
        // the reverse search gets the caller as the router sent it; the record has it without "#"
        QCOMPARE(m_services->reverseSearches, (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("#0301234#")}}));
        QCOMPARE(calls().first().number, QStringLiteral("0301234"));
        QTRY_COMPARE(m_server.notifications().size(), 1);
        send(CallMonitorFeed::disconnectLine(T, 1, 0));
        QCOMPARE(calls().first().calltype, int(CallStateMissed));
        QTRY_COMPARE(m_server.notifications().size(), 2);
        const auto missed = m_server.notifications().at(1);
        QCOMPARE(missed.summary, QStringLiteral("Missed call"));
        // The time the call came in, written as the caller list's rows write a call's date.
        QCOMPARE(missed.body,
            QStringLiteral("Unknown caller\n0301234\n") + CallDateFormatter::formatCallDate(calls().first().dateStart));
        QVERIFY(QRegularExpression(QStringLiteral("\\n\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$")).match(missed.body).hasMatch());
        QCOMPARE(missed.expireTimeout, 0);
        QTRY_COMPARE(m_services->imports, 1);
    }

    void reverseSearchOnlyWhenSwitchedOn()
    {
        m_prefs->setUseReverseSearch(false);
        send(CallMonitorFeed::ringLine(T, 1, "0301234", "5551", "SIP0"));
        send(CallMonitorFeed::ringLine(T, 2, "", "5551", "SIP0"));
        QVERIFY(m_services->reverseSearches.isEmpty());
        m_prefs->setUseReverseSearch(true);
        send(CallMonitorFeed::ringLine(T, 3, "", "5551", "SIP0"));
        QVERIFY(m_services->reverseSearches.isEmpty()); // nothing to look up for a withheld number
    }

    void callPlacedHere()
    {
        const QString startLog = scriptLog(QStringLiteral("onstart"), {false, false, true, false});
        const QString endLog = scriptLog(QStringLiteral("onoutend"), {false, false, false, true});
        const ContactTriple bob{QStringLiteral("ab-2"), QStringLiteral("Bob"), QStringLiteral("work")};
        m_listener->addNewCall(QStringLiteral("0309999"), QString(), {});
        m_listener->addNewCall(QStringLiteral("0307777"), QStringLiteral("11"), bob);
        QCOMPARE(calls().size(), 2);
        QCOMPARE(calls().at(0).extension, QStringLiteral("50")); // no extension named: the ISDN default
        QCOMPARE(calls().at(1).cmd, QStringLiteral("DIAL"));
        const QString uid = calls().at(1).uid;

        send(CallMonitorFeed::callLine(T, 3, "11", "5551", "0307777", "SIP1"));
        QCOMPARE(calls().at(0).cmd, QStringLiteral("DIAL")); // the earlier dial stays
        MonitorCall call = calls().at(1);
        QCOMPARE(call.cmd, QStringLiteral("CALL"));
        QCOMPARE(call.connID, QStringLiteral("3"));
        QCOMPARE(call.extension, QStringLiteral("11"));
        QCOMPARE(call.extensionTitle, QStringLiteral("Office"));
        QCOMPARE(call.msn, QStringLiteral("SIP1"));
        QCOMPARE(call.calltype, int(CallStateOutgoing));
        QCOMPARE(call.number, QStringLiteral("0307777"));
        QCOMPARE(call.contact, bob);
        QCOMPARE(call.uid, uid);
        QVERIFY(!call.externalStart);
        QCOMPARE(m_listener->extensions().value(QStringLiteral("611")), int(ExtensionInCall));
        QTRY_COMPARE(m_server.notifications().size(), 1);
        QCOMPARE(m_server.notifications().at(0).summary, QStringLiteral("Pick up the handset"));

        send(CallMonitorFeed::disconnectLine(T, 3, 0));
        QCOMPARE(calls().at(1).calltype, int(CallStateOutgoing));
        QTRY_COMPARE(m_server.notifications().size(), 2);
        QCOMPARE(m_server.notifications().at(1).summary, QStringLiteral("Not reached"));
        QCOMPARE(m_listener->extensions().value(QStringLiteral("611")), int(ExtensionFree));

        QVERIFY(QVScriptManager::sharedManager().waitForIdle(20000));
        QCOMPARE(logLines(startLog), QStringList{QStringLiteral("3")});
        QCOMPARE(logLines(endLog), QStringList{QStringLiteral("-1")});
    }

    void callStartedAtATelephone_data()
    {
        QTest::addColumn<QVariant>("openExtern");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("off") << QVariant(false) << false;
        QTest::newRow("on") << QVariant(true) << true;
    }
    void callStartedAtATelephone()
    {
        QFETCH(QVariant, openExtern);
        QFETCH(bool, recorded);
        UserDefaults::standard().setValue(QStringLiteral("monitorOpenExternCalls"), openExtern);
        const QString log = scriptLog(QStringLiteral("any"), {true, true, true, true});

        send(CallMonitorFeed::callLine(T, 4, "12", "5551", "0307777", "SIP0"));
        QCOMPARE(calls().size(), recorded ? 1 : 0);
        QCOMPARE(m_listener->connIDs().value(QStringLiteral("4")), QStringLiteral("12"));
        QCOMPARE(m_listener->extensions().value(QStringLiteral("612")), int(ExtensionInCall));
        if (recorded) {
            QVERIFY(calls().first().externalStart);
            QCOMPARE(calls().first().cmd, QStringLiteral("CALL"));
            QCOMPARE(calls().first().number, QStringLiteral("0307777"));
        }
        send(CallMonitorFeed::connectLine(T, 4, "12", "0307777"));
        send(CallMonitorFeed::disconnectLine(T, 4, 61));
        QCOMPARE(m_listener->extensions().value(QStringLiteral("612")), int(ExtensionFree));
        QTRY_COMPARE(m_services->imports, 1);

        QVERIFY(QVScriptManager::sharedManager().waitForIdle(20000));
        // no notification or script for its start; its end is event 4 when shown
        QCOMPARE(logLines(log), recorded ? QStringList{QStringLiteral("-1")} : QStringList());
        if (recorded) {
            QTRY_COMPARE(m_server.notifications().size(), 1);
            QCOMPARE(m_server.notifications().first().summary, QStringLiteral("Call finished"));
        }
    }

    void hiddenOwnNumber()
    {
        m_prefs->setLines({LineEntry{QStringLiteral("0305551"), QStringLiteral("Home"), true, true, false},
                           LineEntry{QStringLiteral("0305552"), QStringLiteral("Work"), true, false, false}});
        const QString log = scriptLog(QStringLiteral("hidden"), {true, true, true, true});
        const int before = m_messages;
        send(CallMonitorFeed::ringLine(T, 5, "0301234", "5551", "SIP0"));
        QCOMPARE(m_messages, before + 1); // RELOADCURRENTCALLS still posted
        QVERIFY(calls().isEmpty());
        send(CallMonitorFeed::connectLine(T, 5, "12", "0301234"));
        QVERIFY(calls().isEmpty());
        QCOMPARE(m_listener->extensions().value(QStringLiteral("612")), int(ExtensionInCall));
        send(CallMonitorFeed::disconnectLine(T, 5, 10));
        QCOMPARE(m_listener->extensions().value(QStringLiteral("612")), int(ExtensionFree));
        QTRY_COMPARE(m_services->imports, 1);

        send(CallMonitorFeed::ringLine(T, 6, "0301234", "5552", "SIP0")); // a line that is not hidden
        QCOMPARE(calls().size(), 1);
        QVERIFY(QVScriptManager::sharedManager().waitForIdle(20000));
        QCOMPARE(logLines(log), QStringList{QStringLiteral("6")});
        QTRY_COMPARE(m_server.notifications().size(), 1);
    }

    void extensionKeys()
    {
        // the ISDN bus stays engaged while any connection on it remains
        send(CallMonitorFeed::callLine(T, 1, "4", "5551", "0301", "SIP0"));
        send(CallMonitorFeed::connectLine(T, 2, "4", "0302"));
        for (int key = 50; key <= 59; ++key)
            QCOMPARE(m_listener->extensions().value(QString::number(key)), int(ExtensionEngaged));
        send(CallMonitorFeed::disconnectLine(T, 1, 5));
        QCOMPARE(m_listener->extensions().value(QStringLiteral("55")), int(ExtensionEngaged));
        send(CallMonitorFeed::disconnectLine(T, 2, 5));
        for (int key = 50; key <= 59; ++key)
            QCOMPARE(m_listener->extensions().value(QString::number(key)), int(ExtensionFree));

        send(CallMonitorFeed::connectLine(T, 3, "29", "0303"));
        send(CallMonitorFeed::connectLine(T, 7, "1", "0304"));
        QCOMPARE(m_listener->extensions().value(QStringLiteral("629")), int(ExtensionInCall));
        QCOMPARE(m_listener->extensions().value(QStringLiteral("1")), int(ExtensionInCall));
        QVERIFY(!m_listener->extensions().contains(QStringLiteral("29")));

        // an internal call engages both extensions without a record
        m_listener->addNewCall(QStringLiteral("**613"), QStringLiteral("2"), {});
        QCOMPARE(m_listener->extensions().value(QStringLiteral("613")), int(ExtensionEngaged));
        QCOMPARE(m_listener->extensions().value(QStringLiteral("2")), int(ExtensionEngaged));
        QVERIFY(calls().isEmpty());
    }

    void twoLinesInOneWrite()
    {
        m_feed->joinNextLines();
        const int before = m_messages;
        m_feed->sendLine(CallMonitorFeed::ringLine(T, 1, "0301234", "5551", "SIP0"));
        m_feed->sendLine(CallMonitorFeed::disconnectLine(T, 1, 0));
        QTRY_COMPARE(m_messages, before + 2);
        QCOMPARE(calls().size(), 1);
        QCOMPARE(calls().first().cmd, QStringLiteral("DISCONNECT")); // the second line is not lost
        QCOMPARE(calls().first().calltype, int(CallStateMissed));
        QTRY_COMPARE(m_services->imports, 1);
    }

    // Nine calls that end within moments of each other: the call list is fetched once, after the
    // last of them.
    void callsEndingTogetherAreImportedOnce()
    {
        ImportAfterCalls::quietMs = 400;
        const auto restore = qScopeGuard([] { ImportAfterCalls::quietMs = 20; });
        const int before = m_messages;
        for (int id = 0; id < 9; ++id) {
            m_feed->sendLine(CallMonitorFeed::ringLine(T, id, "0301234", "5551", "SIP0"));
            m_feed->sendLine(CallMonitorFeed::disconnectLine(T, id, 0));
        }
        // What the windows are told is merged in a stream; the calls themselves all end.
        QTRY_VERIFY(m_messages > before);
        const auto ended = [this] {
            const QList<MonitorCall> list = calls();
            return std::count_if(list.cbegin(), list.cend(),
                [](const MonitorCall &call) { return call.cmd == QStringLiteral("DISCONNECT"); });
        };
        QTRY_COMPARE(ended(), 9);
        QCOMPARE(m_services->imports, 0);
        QTRY_COMPARE(m_services->imports, 1);
        QTest::qWait(800);
        QCOMPARE(m_services->imports, 1);
        // A call that ends later is fetched again.
        send(CallMonitorFeed::ringLine(T, 9, "0301234", "5551", "SIP0"));
        send(CallMonitorFeed::disconnectLine(T, 9, 0));
        QTRY_COMPARE(m_services->imports, 2);
    }

    // A call that ends while an import of the location runs is fetched once that one is done:
    // the running one may have read the list before the call ended, and refuses a second.
    void callEndingDuringAnImportIsFetchedAfterIt()
    {
        QVCallinglist *store = QVCallinglist::sharedInstance();
        const QString profile = m_prefs->activeProfile();
        QVERIFY(store->addUpdatingProfile(profile));
        auto running = qScopeGuard([store, profile] { store->removeUpdatingProfile(profile); });
        send(CallMonitorFeed::ringLine(T, 1, "0301234", "5551", "SIP0"));
        send(CallMonitorFeed::disconnectLine(T, 1, 0));
        QTest::qWait(200);
        QCOMPARE(m_services->imports, 0);
        store->removeUpdatingProfile(profile);
        running.dismiss();
        QTRY_COMPARE(m_services->imports, 1);
    }

    // Calls that keep ending never hold the import back longer than the longest wait.
    void callsEndingWithoutPauseAreImportedAfterTheLongestWait()
    {
        // The stream is never quiet long enough: only the longest wait can start an import.
        ImportAfterCalls::quietMs = 600'000;
        ImportAfterCalls::longestWaitMs = 300;
        const auto restore = qScopeGuard([] {
            ImportAfterCalls::quietMs = 20;
            ImportAfterCalls::longestWaitMs = 15'000;
        });
        QElapsedTimer hang;
        hang.start();
        for (int id = 0; m_services->imports < 2 && hang.elapsed() < 120'000; ++id) {
            send(CallMonitorFeed::ringLine(T, id % 10, "0301234", "5551", "SIP0"));
            send(CallMonitorFeed::disconnectLine(T, id % 10, 0));
            QTest::qWait(50);
        }
        QVERIFY2(m_services->imports >= 2, qPrintable(QString::number(m_services->imports)));
        // The summary of these many calls is replaced until the stream has been quiet a while;
        // it is over before the next test's notifications are counted.
        QTRY_VERIFY_WITH_TIMEOUT(m_listener->notifier().summedUp() == 0, quorvel::test::hangMs);
    }

    void oneLineInTwoWrites()
    {
        m_feed->splitNextLine(50);
        const int before = m_messages;
        m_feed->sendLine(CallMonitorFeed::ringLine(T, 1, "0301234", "5551", "SIP0"));
        QTRY_COMPARE(m_messages, before + 1);
        QCOMPARE(calls().size(), 1);
        QCOMPARE(calls().first().msn, QStringLiteral("SIP0"));
        QCOMPARE(calls().first().number, QStringLiteral("0301234"));
    }

    void malformedLinesTouchNothing()
    {
        send(CallMonitorFeed::ringLine(T, 1, "0301234", "5551", "SIP0"));
        const MonitorCall before = calls().first();
        const int messages = m_messages;
        m_feed->sendLine("10.01.24 12:00:00;DISCONNECT;1");         // too few fields
        m_feed->sendLine("10.01.24 12:00:00;CONNECT;1;12;M\xc3\xbcller;"); // not 7-bit ASCII
        m_feed->sendLine("10.01.24 12:00:00;HELLO;1;");              // unknown command: only announced
        QTRY_COMPARE(m_messages, messages + 1);
        QCOMPARE(calls().size(), 1);
        QCOMPARE(calls().first().cmd, before.cmd);
        QVERIFY(m_listener->connIDs().isEmpty());
        QVERIFY(m_listener->extensions().isEmpty());
    }

    void windowOpensWhenNoNotifierIsChosen()
    {
        m_prefs->setUseNotifications(false);
        m_prefs->setUseNotifier(false);
        QSignalSpy details(this, &TestStreamListener::detailsPosted);
        NotificationCenter::defaultCenter().addObserver(QStringLiteral("UPDATECALLMONITORDETAILS"), this,
                                                        [this](QObject *) { emit detailsPosted(); });
        send(CallMonitorFeed::ringLine(T, 1, "0301234", "5551", "SIP0"));
        QCOMPARE(m_services->windowOpened, 1);
        QCOMPARE(details.size(), 1);
        // notifications still go out: the centre is used whenever the desktop offers one
        QTRY_COMPARE(m_server.notifications().size(), 1);
        NotificationCenter::defaultCenter().removeObserver(this);
    }

    void droppedFeedIsReconnected()
    {
        QSignalSpy changed(m_listener.get(), &StreamListener::connectedChanged);
        int statusPosts = 0;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(QStringLiteral("CALLMONITORSTATUS"), &context,
                                                        [&](QObject *) { ++statusPosts; });
        send(CallMonitorFeed::connectLine(T, 1, "12", "0301"));
        QVERIFY(!m_listener->extensions().isEmpty());

        m_feed->dropConnections();
        QTRY_VERIFY(changed.size() >= 1);
        QCOMPARE(changed.first().first().toBool(), false);
        QVERIFY(m_listener->extensions().isEmpty());
        QTRY_VERIFY(m_listener->isConnected()); // back without anyone asking
        QTRY_COMPARE(m_feed->clientCount(), 1);
        QCOMPARE(statusPosts, 2); // lost, then open again
        QVERIFY(QVStatusMenu::sharedInstance().itemState());

        send(CallMonitorFeed::ringLine(T, 2, "0301234", "5551", "SIP0"));
        QCOMPARE(calls().size(), 1);

        // once the location's call monitor is off, a lost feed stays lost
        m_prefs->setUseCallmonitor(false);
        m_feed->dropConnections();
        QTRY_VERIFY(!m_listener->isConnected());
        QVERIFY(!m_listener->isReconnecting());
    }

    void disconnectStopsRetrying()
    {
        m_listener->disconnect();
        QVERIFY(!m_listener->isConnected());
        QVERIFY(!QVStatusMenu::sharedInstance().itemState());
        QVERIFY(!m_listener->isReconnecting());
        QTRY_COMPARE(m_feed->clientCount(), 0);
    }

    void callsFromBeforeAReconnectAreNoLongerCurrent()
    {
        // an answered call, a ringing call and a call dialled here, none ended yet
        send(CallMonitorFeed::ringLine(T, 1, "0301234", "5551", "SIP0"));
        send(CallMonitorFeed::connectLine(T, 1, "12", "0301234"));
        send(CallMonitorFeed::ringLine(T, 2, "0305678", "5551", "SIP0"));
        m_listener->addNewCall(QStringLiteral("0309999"), QString(), {});
        QCOMPARE(currentCalls(), 3);

        // the feed drops; the calls end while it is down, and the new connection hears nothing of them
        QSignalSpy changed(m_listener.get(), &StreamListener::connectedChanged);
        const int posts = m_messages;
        m_feed->dropConnections();
        QTRY_COMPARE(changed.size(), 2);
        QVERIFY(m_listener->isConnected());
        QCOMPARE(currentCalls(), 0);
        QVERIFY(m_messages > posts); // "Current Calls" is told
        for (const MonitorCall &call : calls()) {
            QCOMPARE(call.cmd, QStringLiteral("DISCONNECT"));
            QCOMPARE(call.connID, QStringLiteral("-1"));
            QVERIFY(call.dateEnd >= call.dateStart);
        }
        QVERIFY(calls().at(0).connected);
        QCOMPARE(calls().at(2).calltype, int(CallStateOutgoing));

        // a late "DISCONNECT" of an old id touches none of them; the next call is current as usual
        send(CallMonitorFeed::disconnectLine(T, 2, 0));
        QCOMPARE(calls().at(1).calltype, int(CallStateIncoming));
        m_listener->addNewCall(QStringLiteral("0301111"), QString(), {});
        send(CallMonitorFeed::callLine(T, 3, "11", "5551", "0301111", "SIP0"));
        QCOMPARE(calls().size(), 4);
        QCOMPARE(calls().last().cmd, QStringLiteral("CALL")); // the old dial was not taken for it
        QCOMPARE(calls().at(2).cmd, QStringLiteral("DISCONNECT"));
        QCOMPARE(currentCalls(), 1);
    }

    void aReusedConnectionIdEndsTheCallThatHeldIt()
    {
        send(CallMonitorFeed::ringLine(T, 4, "0301234", "5551", "SIP0"));
        send(CallMonitorFeed::connectLine(T, 4, "12", "0301234"));
        // its "DISCONNECT" was lost; the router gives the id to the next call
        send(CallMonitorFeed::ringLine(T, 4, "0305678", "5551", "SIP0"));
        QCOMPARE(calls().size(), 2);
        QCOMPARE(calls().at(0).cmd, QStringLiteral("DISCONNECT"));
        QCOMPARE(calls().at(0).connID, QStringLiteral("-1"));
        QCOMPARE(calls().at(1).cmd, QStringLiteral("RING"));
        QCOMPARE(currentCalls(), 1);
        send(CallMonitorFeed::disconnectLine(T, 4, 0));
        QCOMPARE(calls().at(1).calltype, int(CallStateMissed));
        QCOMPARE(calls().at(0).calltype, int(CallStateIncoming));
        QCOMPARE(currentCalls(), 0);
    }

    void floodIsBoundedAndSummedUp()
    {
        // neither notification choice: without merging, the window would be asked to open per line
        m_prefs->setUseNotifications(false);
        m_prefs->setUseNotifier(false);
        droppedWarnings = 0;
        previousHandler = qInstallMessageHandler(countDropWarnings);
        qsizetype mostQueued = 0;
        qsizetype mostCalls = 0;
        qint64 mostDropped = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, this, [&] {
            mostQueued = std::max(mostQueued, m_listener->queuedLines());
            mostCalls = std::max(mostCalls, m_listener->monitorCalls().size());
            mostDropped = std::max(mostDropped, m_listener->droppedLines());
        });
        watch.start(5);

        QSignalSpy finished(m_feed, &CallMonitorFeed::floodFinished);
        QElapsedTimer flooding;
        flooding.start();
        m_feed->startFlood(50000, 2000);
        QVERIFY(finished.wait(quorvel::test::hangMs));
        QTRY_COMPARE(m_listener->queuedLines(), 0);
        const double seconds = double(flooding.elapsed()) / 1000;
        watch.stop();
        const qint64 sent = m_feed->floodLinesSent();
        // the simulator made exactly rate x duration lines, and the client read them
        QCOMPARE(sent + m_feed->floodLinesNotSent(), 100000);
        QVERIFY(sent > 10000);

        QVERIFY2(mostQueued <= 2 * StreamListener::maxQueuedLines, qPrintable(QString::number(mostQueued)));
        QVERIFY(mostCalls <= StreamListener::maxMonitorCalls);
        QCOMPARE(calls().size(), StreamListener::maxMonitorCalls);
        // a call whose id went to a later call has ended: no two current calls share an id
        QSet<QString> ids;
        for (const MonitorCall &call : calls()) {
            if (call.cmd == CallMonitorCommand::DISCONNECT)
                continue;
            QVERIFY2(!ids.contains(call.connID), qPrintable(call.connID));
            ids.insert(call.connID);
        }
        // the lists and the window are told a few times a second, not once per line
        const int mostUpdates = UpdatePacer::kDefaultBurst + int(2 * (seconds + 1));
        QVERIFY2(m_messages <= mostUpdates, qPrintable(QStringLiteral("%1 in %2 s").arg(m_messages).arg(seconds)));
        QVERIFY(m_services->windowOpened >= 1 && m_services->windowOpened <= mostUpdates);

        // a few notifications, then one summing up the rest of the flood, its count updated once a second
        QTRY_VERIFY_WITH_TIMEOUT(m_listener->notifier().summedUp() == 0, quorvel::test::hangMs);
        const auto notes = m_server.notifications();
        QVERIFY2(notes.size() <= CallNotifier::kBurst + int(seconds + 3), qPrintable(QString::number(notes.size())));
        const auto summary = std::find_if(notes.crbegin(), notes.crend(), [](const auto &note) {
            return note.summary == QStringLiteral("Many calls at once");
        });
        QVERIFY(summary != notes.crend());
        QVERIFY2(summary->body.endsWith(QStringLiteral(" more call messages from the router were not shown one by one.")),
                 qPrintable(summary->body));
        QVERIFY(QLocale().toLongLong(summary->body.section(QLatin1Char(' '), 0, 0)) > 1000);
        // each new count updated the one before in place: one summary on screen
        QList<const RecordingNotificationServer::Notification *> summaries;
        for (const auto &note : notes) {
            if (note.summary == QStringLiteral("Many calls at once"))
                summaries << &note;
        }
        for (qsizetype i = 1; i < summaries.size(); ++i)
            QCOMPARE(summaries.at(i)->replacesId, summaries.first()->id);
        QVERIFY(std::none_of(summaries.cbegin(), summaries.cend(),
                             [this](const auto *note) { return m_server.closedIds().contains(note->id); }));

        // a call right after the flood is handled as usual
        send(CallMonitorFeed::ringLine(T, 7, "0307777", "5551", "SIP0"));
        QCOMPARE(calls().last().number, QStringLiteral("0307777"));
        QCOMPARE(calls().last().cmd, QStringLiteral("RING"));

        // what was dropped is said in one log line once the flood is over
        QTRY_COMPARE_WITH_TIMEOUT(m_listener->droppedLines(), 0, quorvel::test::hangMs);
        QCOMPARE(int(droppedWarnings), mostDropped > 0 ? 1 : 0);
        qInstallMessageHandler(previousHandler);
        qInfo() << "flood:" << sent << "lines in" << seconds << "s," << mostDropped << "dropped," << m_messages
                << "updates," << notes.size() << "notifications, queue at most" << mostQueued;
    }

signals:
    void detailsPosted();

private:
    const QList<MonitorCall> &calls() const { return m_listener->monitorCalls(); }
    // What the caller list shows as "Current Calls".
    qsizetype currentCalls() const
    {
        return std::count_if(calls().cbegin(), calls().cend(), [](const MonitorCall &call) {
            return call.cmd != CallMonitorCommand::DISCONNECT && call.showCall;
        });
    }

    void send(const QByteArray &line)
    {
        const int before = m_messages;
        m_feed->sendLine(line);
        QTRY_COMPARE(m_messages, before + 1);
    }

    // A script for the given events that logs the connection id it receives, one per line.
    QString scriptLog(const QString &name, std::array<bool, 4> events)
    {
        QDir().mkpath(methods::scriptsFolder());
        const QString log = methods::scriptsFolder() + QStringLiteral("/") + name + QStringLiteral(".log");
        QFile::remove(log);
        QFile file(methods::scriptPathForName(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(QStringLiteral("#!/bin/sh\necho \"$7\" >> '%1'\n").arg(log).toUtf8());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        auto scripts = m_prefs->appleScripts();
        scripts.append(ScriptTriggerRow{name, events});
        m_prefs->setAppleScripts(scripts);
        return log;
    }

    static QStringList logLines(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    RecordingNotificationServer m_server;
    std::unique_ptr<Services> m_services;
    std::shared_ptr<QVPreferences> m_prefs;
    std::unique_ptr<FakeBox> m_box;
    CallMonitorFeed *m_feed = nullptr;
    std::unique_ptr<FreedesktopNotificationCenter> m_center;
    std::unique_ptr<StreamListener> m_listener;
    int m_messages = 0;
};

QTEST_GUILESS_MAIN(TestStreamListener)
#include "tst_streamlistener.moc"
