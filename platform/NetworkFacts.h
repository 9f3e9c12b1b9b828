#pragma once

#include "Result.h"

#include <QList>
#include <QNetworkInformation>
#include <QString>

namespace quorvel {

// One IPv4 address of a network interface.
struct InterfaceAddress
{
    QString name;
    QString address;
    QString netmask;
    QString broadcast; // "" when the interface has none (point-to-point links)
    bool up = false;
    bool loopback = false;
};

// One row of the kernel's neighbour (ARP) table.
struct NeighbourEntry
{
    QString ip;  // dotted IPv4
    QString mac; // lower-case, two digits per octet, joined by ":"; "" while incomplete
};

// The machine's network facts: interfaces, the default route, the ARP table, name lookups and
// TCP reachability. Core code asks `current()`; tests install their own facts.
class NetworkFacts
{
public:
    virtual ~NetworkFacts() = default;

    // Every IPv4 address of every interface, in the system's order.
    virtual QList<InterfaceAddress> interfaces() const = 0;
    // The interface that carries the IPv4 default route, "" when there is none.
    virtual QString defaultRouteInterface() const = 0;
    // The kernel's ARP table; an error when it cannot be read.
    virtual Result<QList<NeighbourEntry>> neighbours() const = 0;
    // The first IPv4 address of a name as dotted text, "" when it does not resolve.
    virtual QString resolveIPv4(const QString &host) const = 0;
    // The name of an address, "" when it has none.
    virtual QString reverseLookup(const QString &address) const = 0;
    // True when a TCP connection to address:port is established within timeoutMs.
    virtual bool probeTcp(const QString &address, quint16 port, int timeoutMs) const = 0;
    // True unless the machine is known to have no network connection up.
    virtual bool anyNetworkUp() const = 0;
    // Whether a network state counts as up: only a known disconnection does not.
    static bool networkUpFor(QNetworkInformation::Reachability reachability);

    static const NetworkFacts &current();
    // Installs other facts (tests); nullptr restores the system's. Not owned.
    static void setCurrent(const NetworkFacts *facts);

    // Rows of "/proc/net/arp": incomplete entries (no MAC, flags without ATF_COM) and the
    // broadcast address are left out.
    static QList<NeighbourEntry> parseProcNetArp(const QString &text);
    // The interface of the default route in a "/proc/net/route" text, "" when there is none.
    static QString defaultRouteInProcNetRoute(const QString &text);
    // "host", "host:port", "a.b.c.d:port" without the port; IPv6 literals are left as they are.
    static QString hostWithoutPort(const QString &host);
};

// The facts of this Linux machine.
class SystemNetworkFacts final : public NetworkFacts
{
public:
    QList<InterfaceAddress> interfaces() const override;
    QString defaultRouteInterface() const override;
    Result<QList<NeighbourEntry>> neighbours() const override;
    QString resolveIPv4(const QString &host) const override;
    QString reverseLookup(const QString &address) const override;
    bool probeTcp(const QString &address, quint16 port, int timeoutMs) const override;
    bool anyNetworkUp() const override;
};

} // namespace quorvel
