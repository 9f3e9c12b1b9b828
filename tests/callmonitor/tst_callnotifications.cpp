/*
 * Checks how CallNotifier turns a MonitorCall into notification content and how StreamListener,
 * through FreedesktopNotificationCenter, sends it to a RecordingNotificationServer that logs what
 * it receives. table compares contentForCall for each command and call type, then sends the same
 * call and checks summary, body and expiry as recorded. The later slots drive feed lines through
 * handleMessage and check that later events replace the ringing call's notification instead of
 * adding or closing one. They also check that invoking a notification's action opens a dial URL
 * through Workspace's URL opener. Delivery is asynchronous, so counts are waited for with QTRY
 * macros.
 */
#include "CallNotifier.h"
#include "FreedesktopNotificationCenter.h"
#include "LocalizedStrings.h"
#include "RecordingNotificationServer.h"
#include "StreamListener.h"
#include "Workspace.h"

#include <QTest>

using namespace quorvel;
using quorvel::test::RecordingNotificationServer;

// Lets MonitorCall be carried in a QTest data column.
Q_DECLARE_METATYPE(quorvel::MonitorCall)

namespace {
// Builds a call with fixed number, times, line and duration; only the command, call type and the
// two flags vary between rows.
MonitorCall record(QLatin1String cmd, int calltype, bool connected, bool externalStart)
{
    MonitorCall call;
    call.cmd = cmd;
    call.calltype = calltype;
    call.connected = connected;
    call.externalStart = externalStart;
    call.number = QStringLiteral("0301234");
    call.calltime = QStringLiteral("10.01.24 12:00:00");
    call.dateStart = QDateTime(QDate(2024, 1, 10), QTime(12, 0));
    call.line = QStringLiteral("5551");
    // 3725 seconds is 1 h 2 min 5 s, which the rows expect as Duration: 01:02:05.
    call.duration = QStringLiteral("3725");
    call.uid = StreamListener::uniqueID();
    return call;
}
} // namespace

// Call notifications as the desktop's notification service receives them, over a private session bus.
class TestCallNotifications : public QObject
{
    Q_OBJECT

private slots:
    // Fixes the language so the English texts compared below apply.
    void initTestCase() { LocalizedStrings::setLanguage(QStringLiteral("en")); }

    void table_data()
    {
        using namespace CallMonitorCommand;
        QTest::addColumn<MonitorCall>("call");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("secondLine");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sticky");

        const QString line = QStringLiteral("Line: 5551");
        const QString duration = QStringLiteral("Duration: 01:02:05");
        // A call's date as the caller list's rows write it, not as the router's feed did.
        const QString time = QStringLiteral("10.01.2024 12:00");
        // DIAL gives no notification; as the row names show, call type 1 is incoming, 2 missed and
        // 3 outgoing.
        QTest::newRow("dial") << record(DIAL, 3, false, false) << false << QString() << QString() << QString() << false;
        QTest::newRow("ring") << record(RING, 1, false, false) << true << QStringLiteral("Incoming call") << line
                              << QStringLiteral("Incoming Call") << false;
        // For CALL, externalStart picks the title: true for a call begun on a telephone, false for
        // one dialled from here, which asks the user to pick up.
        QTest::newRow("call from a telephone") << record(CALL, 3, false, true) << true << QStringLiteral("Outgoing call")
                                               << line << QStringLiteral("Outgoing Call") << false;
        QTest::newRow("call dialled here") << record(CALL, 3, false, false) << true
                                           << QStringLiteral("Pick up the handset") << line
                                           << QStringLiteral("Outgoing Call") << false;
        QTest::newRow("outgoing finished") << record(DISCONNECT, 3, true, false) << true
                                           << QStringLiteral("Call finished") << duration
                                           << QStringLiteral("Outgoing Call") << false;
        // A DISCONNECT of a connected call shows the duration as its last line whatever the call
        // type; an unconnected one shows the date instead.
        QTest::newRow("incoming finished") << record(DISCONNECT, 1, true, false) << true
                                           << QStringLiteral("Call finished") << duration
                                           << QStringLiteral("Incoming Call") << false;
        // Only the unconnected end of call type 2 is sticky, which becomes expireTimeout 0 below.
        QTest::newRow("missed") << record(DISCONNECT, 2, false, false) << true << QStringLiteral("Missed call") << time
                                << QStringLiteral("Call in Absentia") << true;
        QTest::newRow("not reached") << record(DISCONNECT, 3, false, false) << true << QStringLiteral("Not reached")
                                     << time << QStringLiteral("Call in Absentia") << false;
        // An unconnected incoming end with call type 1 gets an empty title.
        QTest::newRow("ended otherwise") << record(DISCONNECT, 1, false, false) << true << QString() << time
                                         << QStringLiteral("Call in Absentia") << false;
        QTest::newRow("connect") << record(CONNECT, 1, true, false) << true << QString() << line
                                 << QStringLiteral("Incoming Call") << false;
    }
    void table()
    {
        QFETCH(MonitorCall, call);
        QFETCH(bool, shown);
        QFETCH(QString, title);
        QFETCH(QString, secondLine);
        QFETCH(QString, name);
        QFETCH(bool, sticky);

        // The content is checked directly first, since rows with shown false leave nothing at the
        // server to compare.
        const CallNotificationContent content = CallNotifier::contentForCall(call);
        QCOMPARE(content.show, shown);
        QCOMPARE(content.name, name);

        // Each row gets its own server, center and listener, so notifications from earlier rows
        // are not counted.
        RecordingNotificationServer server;
        QVERIFY(server.isRegistered());
        FreedesktopNotificationCenter center(QDBusConnection::sessionBus());
        StreamListener listener(&center);
        listener.notifier().showNotificationForCall(call);
        if (!shown) {
            // a second notification proves the first was never sent
            listener.notifier().showNotificationForCall(record(CallMonitorCommand::RING, 1, false, false));
            QTRY_COMPARE(server.notifications().size(), 1);
            QCOMPARE(server.notifications().first().summary, QStringLiteral("Incoming call"));
            return;
        }
        QTRY_COMPARE(server.notifications().size(), 1);
        const auto sent = server.notifications().first();
        QCOMPARE(sent.summary, title);
        // The body is three lines: the name or Unknown caller, the number, then the line, duration
        // or date from the row.
        QCOMPARE(sent.body, QStringLiteral("Unknown caller\n0301234\n") + secondLine);
        // 0 asks the server to keep the notification until dismissed and -1 leaves expiry to the
        // server, as the freedesktop notification specification defines.
        QCOMPARE(sent.expireTimeout, sticky ? 0 : -1);
    }

    void subtitleAndLabel()
    {
        RecordingNotificationServer server;
        FreedesktopNotificationCenter center(QDBusConnection::sessionBus());
        StreamListener listener(&center);

        MonitorCall withheld = record(CallMonitorCommand::RING, 1, false, false);
        // With the number cleared the caller line becomes Number withheld and the number line
        // stays, empty.
        withheld.number.clear();
        listener.notifier().showNotificationForCall(withheld);
        MonitorCall named = record(CallMonitorCommand::RING, 1, false, false);
        // The contact holds an id, the name and a label, which is shown in parentheses after the
        // number.
        named.contact = {QStringLiteral("ab-1"), QStringLiteral("<b>Anna</b> & Co"), QStringLiteral("mo\tbile")};
        listener.notifier().showNotificationForCall(named);
        QTRY_COMPARE(server.notifications().size(), 2);
        QCOMPARE(server.notifications().at(0).body, QStringLiteral("Number withheld\n\nLine: 5551"));
        // the label loses its tab; the name from outside is escaped for the server's markup
        QCOMPARE(server.notifications().at(1).body,
                 QStringLiteral("&lt;b&gt;Anna&lt;/b&gt; &amp; Co\n0301234 (mobile)\nLine: 5551"));
    }

    void feedReplacesAndClickCallsBack()
    {
        RecordingNotificationServer server;
        FreedesktopNotificationCenter center(QDBusConnection::sessionBus());
        StreamListener listener(&center);
        QList<QUrl> opened;
        // Records opened URLs instead of opening them, returning true as success; the opener is
        // reset at the end so later code gets the default back.
        Workspace::setURLOpener([&](const QUrl &url) {
            opened << url;
            return true;
        });

        listener.handleMessage("10.01.24 12:00:00;RING;3;0301234;5551;SIP0;");
        // Connection 4 has an empty number, so its notification has nothing to call back.
        listener.handleMessage("10.01.24 12:00:01;RING;4;;5551;SIP0;");
        QTRY_COMPARE(server.notifications().size(), 2);
        const uint ringId = server.notifications().at(0).id;
        const uint withheldId = server.notifications().at(1).id;

        // a reverse-search name updates the ringing call's notification in place
        listener.setReverseSearchedName(QStringLiteral("Bäckerei Krume"), QStringLiteral("3"), QStringLiteral("0301234"));
        QTRY_COMPARE(server.notifications().size(), 3);
        QCOMPARE(server.notifications().at(2).replacesId, ringId);
        QVERIFY(server.notifications().at(2).body.startsWith(QStringLiteral("Bäckerei Krume\n")));

        // and so does its end
        listener.handleMessage("10.01.24 12:00:30;DISCONNECT;3;0;");
        QTRY_COMPARE(server.notifications().size(), 4);
        QCOMPARE(server.notifications().at(3).replacesId, ringId);
        // The server was asked to close nothing, so the end replaced the notification rather than
        // closing and reopening it.
        QVERIFY(server.closedIds().isEmpty());
        const auto missed = server.notifications().at(3);
        // The ring on connection 3 ended with no CONNECT, so it counts as missed and is sticky.
        QCOMPARE(missed.summary, QStringLiteral("Missed call"));
        QCOMPARE(missed.expireTimeout, 0);

        server.invokeAction(withheldId); // no number: nothing to call back
        // Both actions are invoked but only one URL is expected, and the checks below show it is
        // the missed call's number.
        server.invokeAction(missed.id);
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.first().scheme(), QStringLiteral("dial"));
        QCOMPARE(opened.first().toString(), QStringLiteral("dial:0301234"));
        Workspace::setURLOpener({});
    }
};

QTEST_GUILESS_MAIN(TestCallNotifications)
#include "tst_callnotifications.moc"
