#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace quorvel {

class QVPreferences;

// One entry of the machine's ARP table.
struct ArpEntry
{
    QString hostIP;   // "HostIP": dotted IPv4
    QString hostMAC;  // "HostMAC": two lower-case hexadecimal digits per octet, joined by ":"
    QString hostName; // "HostName": the address's name, or "?"
    QStringList hostServices; // "HostServices"
    QStringList hostPorts;    // "HostPorts"
};

// A location's home network: the machine's broadcast address and the router's MAC there.
struct HomeLocation
{
    QString broadcast; // "Broadcast"
    QString mac;       // "MAC"
    bool operator==(const HomeLocation &) const = default;
};

// Network facts of the machine and the test whether it sits in a location's home network.
class RVNetworkHelper
{
public:
    // True when the machine is in the location's home network: the same broadcast address as
    // stored, and the router's address mapped to the stored router MAC in the ARP table.
    static bool isDeviceInLocalSubnetAndRoutersMACAddressUsePreferences(const std::shared_ptr<QVPreferences> &location);
    // Whether requests for the location go to its home network: with automatic remote access the
    // test above decides, otherwise the location's remote-access switch does.
    static bool isAtHome(const std::shared_ptr<QVPreferences> &location);
    static HomeLocation getHomeLocationForHost(const QString &host);
    // The home network of the location's host; stored in the location when both parts are known.
    static HomeLocation assignHomeLoactionForPreferences(const std::shared_ptr<QVPreferences> &location);

    // [address, netmask, broadcast] of the interface of the default route, else of the first
    // interface that is up, not loopback and has an IPv4 address with a broadcast; "" for a
    // missing part.
    static QStringList getIPAddress();
    // The first IPv4 address of the host (a ":port" suffix is ignored), "" when it does not resolve.
    static QString getIPAddressForHostname(const QString &host);
    // True when a TCP connection to the host's port opens within the probe time limit.
    static bool probePort(quint16 port, const QString &host);
    static bool probePort(const QString &host);

    // True when some network connection of the machine is up.
    static bool isInternetConnection();

    // The whole ARP table; empty (and logged) when it cannot be read.
    static QList<ArpEntry> arpTableEntries();
};

} // namespace quorvel
