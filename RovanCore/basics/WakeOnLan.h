#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel {

// Wake-on-LAN: sends the magic packet (six 0xFF bytes, then the MAC sixteen times) once by UDP.
namespace WakeOnLan {

enum Result : int {
    Sent = 0,
    // No socket could be made, or the packet could not be sent.
    NotSent = 1,
    // The address is not an IPv4 address or the MAC not six two-digit hexadecimal bytes.
    BadAddress = 2,
};

// The 102-byte packet for a MAC text of six two-digit hexadecimal bytes separated by one
// character each ("00:1a:2b:3c:4d:5e"); empty when the text is not of that form.
QByteArray magicPacket(const QString &macAddress);

Result send(const QString &ipAddress, const QString &macAddress, quint16 port);

} // namespace WakeOnLan
} // namespace quorvel
