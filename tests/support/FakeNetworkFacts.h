/*
 * Registers itself as the current NetworkFacts for as long as it lives, so code that asks for the
 * current facts gets whatever fields the test has filled in. The destructor sets the current facts
 * to null rather than back to an earlier one, so when a nested fake ends, no fake is current.
 */
#pragma once

// Network facts fed by the test: interfaces, a default route, an ARP text as the kernel
// writes it, and name answers; probes and lookups are counted.
#include "NetworkFacts.h"

#include <QMap>

#include <atomic>

namespace quorvel::testing {

class FakeNetworkFacts final : public NetworkFacts
{
public:
    FakeNetworkFacts() { NetworkFacts::setCurrent(this); }
    ~FakeNetworkFacts() override { NetworkFacts::setCurrent(nullptr); }
    FakeNetworkFacts(const FakeNetworkFacts &) = delete;
    FakeNetworkFacts &operator=(const FakeNetworkFacts &) = delete;

    QList<InterfaceAddress> interfaces() const override { return interfaceList; }
    QString defaultRouteInterface() const override { return routeInterface; }
    Result<QList<NeighbourEntry>> neighbours() const override
    {
        // Counted before the unreadable check, so a refused read still counts as a read.
        ++arpReads;
        if (arpUnreadable)
            return Error{1, QStringLiteral("Permission denied")};
        // Goes through parseProcNetArp, so arpText is parsed by the same parser the program uses.
        return parseProcNetArp(arpText);
    }
    QString resolveIPv4(const QString &host) const override
    {
        ++lookups;
        // A host with no entry yields an empty string.
        return names.value(host);
    }
    QString reverseLookup(const QString &address) const override { return reverseNames.value(address); }
    bool probeTcp(const QString &address, quint16 port, int) const override
    {
        ++probes;
        lastProbe = address + QLatin1Char(':') + QString::number(port);
        return probeAnswer;
    }
    // The network counts as up exactly when routeInterface is non-empty.
    bool anyNetworkUp() const override { return !routeInterface.isEmpty(); }

    QList<InterfaceAddress> interfaceList;
    QString routeInterface;
    QString arpText;
    bool arpUnreadable = false;
    QMap<QString, QString> names;
    QMap<QString, QString> reverseNames;
    bool probeAnswer = true;

    // Mutable because the const overrides bump them, and atomic so that increments from concurrent
    // callers are not lost.
    mutable std::atomic<int> arpReads{0};
    mutable std::atomic<int> lookups{0};
    mutable std::atomic<int> probes{0};
    mutable QString lastProbe;
};

} // namespace quorvel::testing
