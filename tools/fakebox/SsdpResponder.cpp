/*
 * Answers SSDP gateway searches over UDP for the fake box. start binds a fresh socket, either on
 * the given address with a free port or on a fixed port joined to the SSDP group on loopback, and
 * connects readPending. readPending records every datagram and sends the configured replies back
 * to the sender of each byte-exact search. stop runs on every restart and on destruction and drops
 * the socket, while the received datagrams and the accepted count carry over across restarts.
 */
#include "SsdpResponder.h"

#include "FakeBox.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace quorvel::fakebox {

namespace {

const QHostAddress kGroup(QStringLiteral("239.255.255.250"));

// Takes the first interface flagged as loopback and gives an invalid interface when there is none.
QNetworkInterface loopbackInterface()
{
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            return interface;
    }
    return QNetworkInterface();
}

} // namespace

SsdpResponder::SsdpResponder(Mode mode, quint16 multicastPort)
    : m_mode(mode)
    , m_multicastPort(multicastPort)
{
}

SsdpResponder::~SsdpResponder()
{
    stop();
}

QByteArray SsdpResponder::searchRequest()
{
    // readPending compares datagrams byte for byte with this text, so a search with other header
    // case, order or line endings is not answered.
    return "M-SEARCH * HTTP/1.1\r\n"
           "Host: 239.255.255.250:1900\r\n"
           "Man: \"ssdp:discover\"\r\n"
           "ST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n"
           "MX: 3\r\n"
           "\r\n";
}

QByteArray SsdpResponder::defaultServer()
{
    return "FRITZ!Box Fon WLAN 7390 UPnP/1.0 AVM FRITZ!Box Fon WLAN 7390 84.06.85";
}

QByteArray SsdpResponder::reply(const QHostAddress &address, const QByteArray &server)
{
    // LOCATION points at port 49000 on the address the responder was started with.
    return "HTTP/1.1 200 OK\r\n"
           "LOCATION: http://" + address.toString().toLatin1() + ":49000/igddesc.xml\r\n"
           "SERVER: " + server + "\r\n"
           "CACHE-CONTROL: max-age=1800\r\n"
           "EXT:\r\n"
           "ST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n"
           "USN: uuid:75802409-bccb-40e7-8e6c-fa095ecce13e::urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n"
           "\r\n";
}

QString SsdpResponder::name() const
{
    return m_mode == Mode::Unicast ? QStringLiteral("ssdp") : QStringLiteral("ssdp-multicast");
}

bool SsdpResponder::start(FakeBox &box, const QHostAddress &address, QString *error)
{
    Q_UNUSED(box);
    // Stopping first lets a repeated start replace the old socket instead of keeping two bindings.
    stop();
    m_address = address;
    // Replies set through setReplies survive a restart, while the default reply is rebuilt with
    // the new address each time.
    if (!m_customReplies)
        m_replies = {reply(address, defaultServer())};
    m_socket = std::make_unique<QUdpSocket>();
    bool bound = false;
    if (m_mode == Mode::Unicast) {
        // Port 0 lets the system choose a free port, which port() then reports.
        bound = m_socket->bind(address, 0);
    } else {
        // ShareAddress and ReuseAddressHint let this socket share the port with other listeners on
        // the same machine.
        bound = m_socket->bind(QHostAddress::AnyIPv4, m_multicastPort,
                               QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)
            && m_socket->joinMulticastGroup(kGroup, loopbackInterface());
    }
    if (!bound) {
        if (error)
            *error = m_socket->errorString();
        // The failed socket is discarded so port() reports 0 and readPending has nothing to read.
        m_socket.reset();
        return false;
    }
    connect(m_socket.get(), &QUdpSocket::readyRead, this, &SsdpResponder::readPending);
    return true;
}

void SsdpResponder::stop()
{
    if (m_socket)
        m_socket->close();
    m_socket.reset();
}

quint16 SsdpResponder::port() const
{
    return m_socket ? m_socket->localPort() : 0;
}

void SsdpResponder::readPending()
{
    // The socket is checked on every pass, so nothing is read once stop has dropped it.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        m_received.append(datagram.data());
        // Any datagram that differs from the exact search is kept in m_received but neither
        // counted nor answered.
        if (datagram.data() != searchRequest())
            continue;
        ++m_accepted;
        for (const QByteArray &answer : std::as_const(m_replies))
            m_socket->writeDatagram(answer, datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()));
    }
}

} // namespace quorvel::fakebox
