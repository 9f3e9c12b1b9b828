// Router discovery: the search datagram, the reading of replies and the search's end, against
// the router simulator's SSDP responders.
#include "FakeBox.h"
#include "NotificationCenter.h"
#include "QVAssistantDatasource.h"
#include "SsdpResponder.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

using namespace quorvel;
using namespace quorvel::fakebox;
using namespace std::chrono_literals;

namespace {

// Returns the first interface flagged as loopback, or a default-constructed, invalid
// QNetworkInterface when the machine lists none.
QNetworkInterface loopback()
{
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            return interface;
    }
    return QNetworkInterface();
}

// A receive time no busy machine runs past before a loopback reply arrives; the search lasts it
// out, so it stays a few seconds.
constexpr auto kReplyWindow = 5s;

// True once nothing is bound to the port any more (the search closed its socket).
bool portClosed(quint16 port)
{
    // Binding succeeds only while no socket holds the port; the probe is destroyed on return, so
    // it never keeps the port itself.
    QUdpSocket probe;
    return probe.bind(QHostAddress::AnyIPv4, port);
}

} // namespace

// Each test builds its own QVAssistantDatasource; the searches run against an SsdpResponder added
// to a FakeBox, or against a plain QUdpSocket answering by hand.
class TestAssistantDiscovery : public QObject
{
    Q_OBJECT

private slots:
    // The responder answers only a byte-identical search, so the datasource's request must equal
    // the responder's; it ends on the MX header and the blank line that closes the datagram.
    void searchRequestIsTheRoutersOwn()
    {
        QCOMPARE(QVAssistantDatasource::searchRequest(), SsdpResponder::searchRequest());
        QVERIFY(QVAssistantDatasource::searchRequest().endsWith("MX: 3\r\n\r\n"));
    }

    // The name is whatever follows "UPnP/1.0 AVM" on the upper-case SERVER line, leading space
    // kept. Any other stack, header spelling or line break gives the unknown name. The 200 x are
    // cut so that space plus x makes 64 characters. Control bytes and the NUL are dropped, the
    // lone byte 0xE9 comes out as é, and a name left empty after that is unknown.
    void deviceNames_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("name");
        const QString unknown = QVAssistantDatasource::kUnknownDeviceName;
        QTest::newRow("router") << QByteArray("HTTP/1.1 200 OK\r\nSERVER: FRITZ!Box 7590 UPnP/1.0 AVM FRITZ!Box 7590 154.07.57\r\nEXT:\r\n\r\n")
                                << QStringLiteral(" FRITZ!Box 7590 154.07.57");
        QTest::newRow("last line without CR") << QByteArray("SERVER: x UPnP/1.0 AVM Box")
                                              << QStringLiteral(" Box");
        QTest::newRow("other stack") << QByteArray("HTTP/1.1 200 OK\r\nSERVER: Linux/5.4 UPnP/1.0 MiniUPnPd/2.1\r\n\r\n") << unknown;
        QTest::newRow("lower-case header") << QByteArray("HTTP/1.1 200 OK\r\nserver: x UPnP/1.0 AVM Box\r\n\r\n") << unknown;
        QTest::newRow("mixed-case header") << QByteArray("HTTP/1.1 200 OK\r\nServer: x UPnP/1.0 AVM Box\r\n\r\n") << unknown;
        QTest::newRow("nothing after the stack") << QByteArray("SERVER: x UPnP/1.0 AVM\r\n\r\n") << unknown;
        QTest::newRow("stack on the next line") << QByteArray("SERVER: x\r\nUPnP/1.0 AVM Box\r\n") << unknown;
        QTest::newRow("empty") << QByteArray() << unknown;
        QTest::newRow("over-long name") << QByteArray("SERVER: UPnP/1.0 AVM " + QByteArray(200, 'x') + "\r\n")
                                        << QStringLiteral(" ") + QString(63, u'x');
        QTest::newRow("binary") << (QByteArray("SERVER: UPnP/1.0 AVM A\x01\x02" "B\x7f") + '\0' + QByteArray("C\xe9\r\n"))
                                << QStringLiteral(" ABC\u00e9");
        QTest::newRow("only binary after the stack") << QByteArray("SERVER: UPnP/1.0 AVM\x01\x02\r\n") << unknown;
    }

    // Besides the exact name, every row must stay within kMaxDeviceNameLength, the unknown name
    // included.
    void deviceNames()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, name);
        QCOMPARE(QVAssistantDatasource::deviceNameFromReply(reply), name);
        QVERIFY(QVAssistantDatasource::deviceNameFromReply(reply).size() <= QVAssistantDatasource::kMaxDeviceNameLength);
    }

    // addReply is true only for a host not yet listed. The second reply from .1 is refused and its
    // name "B" is lost, while unreadable text still lists .2 under the unknown name. The list
    // keeps the order of arrival.
    void aHostIsListedOnce()
    {
        QVAssistantDatasource source;
        QVERIFY(source.addReply("SERVER: UPnP/1.0 AVM A\r\n", QStringLiteral("192.168.178.1")));
        QVERIFY(!source.addReply("SERVER: UPnP/1.0 AVM B\r\n", QStringLiteral("192.168.178.1")));
        QVERIFY(source.addReply("junk", QStringLiteral("192.168.178.2")));
        const QList<DiscoveredRouter> expected = {
            { QStringLiteral(" A"), QStringLiteral("192.168.178.1") },
            { QVAssistantDatasource::kUnknownDeviceName, QStringLiteral("192.168.178.2") },
        };
        QCOMPARE(source.devices(), expected);
    }

    // The responder answers only the exact search; a router answering twice is listed once,
    // and the search ends after the completion time with its notification.
    void searchAgainstTheRoutersResponder()
    {
        FakeBox box;
        QVERIFY(box.start(FakeBox::processLoopbackAddress(41), FakeBoxPorts::any(), true));
        // Ownership passes to the box in addService, so the raw pointer is taken first; it stays
        // valid as long as box lives.
        auto owned = std::make_unique<SsdpResponder>();
        SsdpResponder *responder = owned.get();
        const QByteArray reply = SsdpResponder::reply(box.address(), SsdpResponder::defaultServer());
        // Two identical replies from one address let the test check that the host is listed only
        // once.
        responder->setReplies({ reply, reply });
        QVERIFY2(box.addService(std::move(owned)), qPrintable(box.errorString()));

        QVAssistantDatasource source;
        QVAssistantDatasource::SearchOptions options;
        // Unicast straight to the simulator's address and the responder's port. Completion ends
        // 300 ms after the receive window, so the search stops reading before it announces its
        // end.
        options.destination = box.address();
        options.port = responder->port();
        options.receiveTime = kReplyWindow;
        options.completionTime = kReplyWindow + 300ms;
        source.setSearchOptions(options);
        // The observer is tied to context and goes with it at the end of the test; the lambda
        // keeps the sender so that the notification can be checked to come from this source.
        QObject context;
        QObject *announced = nullptr;
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("SSDPSEARCHCOMPLETED"), &context, [&announced](QObject *sender) { announced = sender; });
        QSignalSpy completed(&source, &QVAssistantDatasource::searchCompleted);
        source.lookupDevices();
        // The search runs asynchronously: it is under way as soon as lookupDevices returns.
        QVERIFY(source.isSearching());
        QVERIFY(completed.wait(quorvel::test::hangMs));
        QCOMPARE(announced, &source);
        QVERIFY(!source.isSearching());

        // Exactly one datagram reached the responder, equal to the search request, and one search
        // was accepted.
        QCOMPARE(responder->received(), QList<QByteArray>{ SsdpResponder::searchRequest() });
        QCOMPARE(responder->acceptedSearches(), 1);
        const QList<DiscoveredRouter> expected = {
            { QStringLiteral(" FRITZ!Box Fon WLAN 7390 84.06.85"), box.address().toString() },
        };
        QCOMPARE(source.devices(), expected);
    }

    void searchWithoutAnyReplyStillEnds()
    {
        // A port nobody listens on.
        QUdpSocket silent;
        // Binding to port 0 yields a free port; closing right away leaves it with no listener, so
        // the search goes unanswered.
        QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
        const quint16 port = silent.localPort();
        silent.close();

        QVAssistantDatasource source;
        QVAssistantDatasource::SearchOptions options;
        options.destination = QHostAddress::LocalHost;
        options.port = port;
        options.receiveTime = 100ms;
        options.completionTime = 300ms;
        source.setSearchOptions(options);
        QSignalSpy completed(&source, &QVAssistantDatasource::searchCompleted);
        source.lookupDevices();
        // Without any reply the search still ends on the completion timer, and it signals exactly
        // once.
        QVERIFY(completed.wait(quorvel::test::hangMs));
        QCOMPARE(completed.count(), 1);
        QVERIFY(source.devices().isEmpty());
    }

    // Replies that come after the receive time are no longer read.
    void repliesAfterTheReceiveTimeAreIgnored()
    {
        // The listener receives the search and answers it by hand, so the timing of the reply is
        // under the test's control.
        QVAssistantDatasource source;
        QVAssistantDatasource::SearchOptions options;
        QUdpSocket listener;
        QVERIFY(listener.bind(QHostAddress::LocalHost, 0));
        options.destination = QHostAddress::LocalHost;
        options.port = listener.localPort();
        options.receiveTime = 100ms;
        // Receive time 100 ms, completion 600 ms: the socket closes early and the late reply
        // arrives well before the end.
        options.completionTime = 600ms;
        source.setSearchOptions(options);
        QSignalSpy completed(&source, &QVAssistantDatasource::searchCompleted);
        source.lookupDevices();
        QTRY_VERIFY(listener.hasPendingDatagrams());
        const QNetworkDatagram search = listener.receiveDatagram();
        // The reply goes out once the receive time is over and the search's socket is closed.
        QTRY_VERIFY(portClosed(static_cast<quint16>(search.senderPort())));
        listener.writeDatagram("SERVER: UPnP/1.0 AVM Late\r\n", search.senderAddress(),
                               static_cast<quint16>(search.senderPort()));
        QTRY_COMPARE(completed.count(), 1);
        // The late reply is not read, so the list stays empty even though the search completes
        // normally.
        QVERIFY(source.devices().isEmpty());
    }

    // One real multicast round trip on the loopback interface.
    void multicastOnLoopback()
    {
        FakeBox box;
        QVERIFY(box.start(FakeBox::processLoopbackAddress(41), FakeBoxPorts::any(), true));
        // A free port for the group, so that tests running at once do not answer each other.
        QUdpSocket probe;
        // A free port is found by binding port 0 on any IPv4 address and closing the socket again.
        QVERIFY(probe.bind(QHostAddress::AnyIPv4, 0));
        const quint16 port = probe.localPort();
        probe.close();
        auto owned = std::make_unique<SsdpResponder>(SsdpResponder::Mode::Multicast, port);
        SsdpResponder *responder = owned.get();
        // When the box cannot add the multicast responder, the test is skipped rather than failed.
        if (!box.addService(std::move(owned)))
            QSKIP(qPrintable(QStringLiteral("joining the group was refused: ") + box.errorString()));

        QVAssistantDatasource source;
        QVAssistantDatasource::SearchOptions options;
        // Only the port is set; the destination keeps the options' default, and the datagram
        // leaves through the loopback interface.
        options.port = port;
        options.multicastInterface = loopback();
        options.receiveTime = kReplyWindow;
        options.completionTime = kReplyWindow + 300ms;
        source.setSearchOptions(options);
        QSignalSpy completed(&source, &QVAssistantDatasource::searchCompleted);
        source.lookupDevices();
        QVERIFY(completed.wait(quorvel::test::hangMs));
        // No datagram at the responder means multicast did not reach loopback on this machine, so
        // the test is skipped instead of failed.
        if (responder->received().isEmpty())
            QSKIP("multicast does not reach the loopback interface here");
        QCOMPARE(responder->acceptedSearches(), 1);
        QCOMPARE(source.devices().size(), 1);
        QCOMPARE(source.devices().first().server, QStringLiteral(" FRITZ!Box Fon WLAN 7390 84.06.85"));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no widgets.
QTEST_GUILESS_MAIN(TestAssistantDiscovery)
#include "tst_assistantdiscovery.moc"
