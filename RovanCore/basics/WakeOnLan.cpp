/*
 * Builds and sends a Wake-on-LAN magic packet. magicPacket checks the MAC text and repeats its six
 * bytes after the header, and send checks the IPv4 address before building that packet. A valid
 * address and MAC lead to exactly one UDP datagram, and each failure is logged under the
 * "quorvel.wakeonlan" category.
 */
#include "WakeOnLan.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QUdpSocket>

Q_LOGGING_CATEGORY(lcWakeOnLan, "quorvel.wakeonlan")

namespace quorvel::WakeOnLan {

namespace {

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

QByteArray magicPacket(const QString &macAddress)
{
    // 17 characters are six two-digit pairs and five separators. The separators are never looked
    // at, so "00-1a-2b-3c-4d-5e" is taken as well.
    if (macAddress.size() != 17)
        return {};
    QByteArray mac;
    for (int i = 0; i < 6; ++i) {
        const QStringView pair = QStringView(macAddress).mid(i * 3, 2);
        if (!isHexDigit(pair.at(0)) || !isHexDigit(pair.at(1)))
            return {};
        // Each pair is read in base 16, for example "1a" becomes the byte 26.
        mac.append(static_cast<char>(pair.toUInt(nullptr, 16)));
    }
    // 6 header bytes plus 16 copies of 6 MAC bytes give the 102-byte packet.
    QByteArray packet(6, '\xff');
    for (int i = 0; i < 16; ++i)
        packet.append(mac);
    return packet;
}

Result send(const QString &ipAddress, const QString &macAddress, quint16 port)
{
    QHostAddress address;
    if (!address.setAddress(ipAddress) || address.protocol() != QAbstractSocket::IPv4Protocol) {
        qCWarning(lcWakeOnLan).noquote() << "not an IPv4 address:" << ipAddress;
        return BadAddress;
    }
    const QByteArray packet = magicPacket(macAddress);
    if (packet.isEmpty()) {
        qCWarning(lcWakeOnLan).noquote() << "not a MAC address:" << macAddress;
        return BadAddress;
    }
    // Qt allows broadcast on UDP sockets, so a subnet's broadcast address works as well.
    QUdpSocket socket;
    // A datagram written only in part counts as not sent, the same as a socket error.
    if (socket.writeDatagram(packet, address, port) != packet.size()) {
        qCWarning(lcWakeOnLan).noquote() << "socket:" << socket.errorString();
        return NotSent;
    }
    return Sent;
}

} // namespace quorvel::WakeOnLan
