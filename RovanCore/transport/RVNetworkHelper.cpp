/*
 * Decides whether the device is in the router's home network. It compares the broadcast address of
 * the active interface and the ARP-table MAC of the router's IPv4 address with the values the
 * location stored, and it can store those two values for a location. All network facts come from
 * NetworkFacts::current(). getIPAddress picks the interface, and arpTableEntries turns neighbour
 * entries into named ARP entries.
 */
#include "RVNetworkHelper.h"

#include "NetworkFacts.h"
#include "QVPreferences.h"
#include "Timeouts.h"

#include <QHostAddress>
#include <QLoggingCategory>

namespace quorvel {

Q_LOGGING_CATEGORY(lcNetwork, "quorvel.network")

namespace {

// The pointer points into entries and is valid only while that list lives; the first match wins,
// and the result is null when nothing matches.
const ArpEntry *entryForAddress(const QList<ArpEntry> &entries, const QString &address)
{
    for (const ArpEntry &entry : entries) {
        if (entry.hostIP == address)
            return &entry;
    }
    return nullptr;
}

} // namespace

bool RVNetworkHelper::isDeviceInLocalSubnetAndRoutersMACAddressUsePreferences(const std::shared_ptr<QVPreferences> &location)
{
    if (!location)
        return false;
    // Index 2 of getIPAddress is the broadcast address; a different subnet ends the check before
    // any probe is sent.
    if (getIPAddress().value(2) != location->broadcastaddress())
        return false;
    const QString storedMAC = location->macaddress();
    if (storedMAC.isEmpty())
        return false;
    const QString host = location->hostName();
    // The answer does not matter: the attempt makes the kernel learn the router's MAC.
    probePort(host);
    const QString address = getIPAddressForHostname(host);
    const QList<ArpEntry> table = arpTableEntries();
    const ArpEntry *entry = entryForAddress(table, address);
    return entry && entry->hostMAC == storedMAC;
}

// The network is checked only when remote access is configured and switches automatically;
// otherwise the location counts as at home exactly when remote access is off.
bool RVNetworkHelper::isAtHome(const std::shared_ptr<QVPreferences> &location)
{
    if (!location)
        return false;
    if (location->isRemoteAccessConfigured() && location->autoRemoteAccess())
        return isDeviceInLocalSubnetAndRoutersMACAddressUsePreferences(location);
    return !location->remoteAccess();
}

HomeLocation RVNetworkHelper::getHomeLocationForHost(const QString &host)
{
    const QString address = getIPAddressForHostname(host);
    if (address.isEmpty())
        return {};
    const QString broadcast = getIPAddress().value(2);
    if (broadcast.isEmpty())
        return {};
    // The table must outlive the entry found in it.
    const QList<ArpEntry> table = arpTableEntries();
    const ArpEntry *entry = entryForAddress(table, address);
    return {broadcast, entry ? entry->hostMAC : QString()};
}

HomeLocation RVNetworkHelper::assignHomeLoactionForPreferences(const std::shared_ptr<QVPreferences> &location)
{
    if (!location)
        return {};
    const HomeLocation home = getHomeLocationForHost(location->hostName());
    // Stores the values only when both were found, so a failed lookup keeps the earlier ones; the
    // caller gets the result either way.
    if (!home.broadcast.isEmpty() && !home.mac.isEmpty()) {
        location->setMacaddress(home.mac);
        location->setBroadcastaddress(home.broadcast);
    }
    return home;
}

QStringList RVNetworkHelper::getIPAddress()
{
    const NetworkFacts &facts = NetworkFacts::current();
    const QList<InterfaceAddress> interfaces = facts.interfaces();
    const QString routed = facts.defaultRouteInterface();
    const InterfaceAddress *chosen = nullptr;
    // The interface of the default route comes first, else the first interface that is up, not
    // loopback and has a broadcast address.
    for (const InterfaceAddress &candidate : interfaces) {
        if (!routed.isEmpty() && candidate.name == routed) {
            chosen = &candidate;
            break;
        }
    }
    if (!chosen) {
        for (const InterfaceAddress &candidate : interfaces) {
            if (candidate.up && !candidate.loopback && !candidate.broadcast.isEmpty()) {
                chosen = &candidate;
                break;
            }
        }
    }
    // Three empty strings keep value(0) to value(2) valid for callers.
    if (!chosen)
        return {QString(), QString(), QString()};
    return {chosen->address, chosen->netmask, chosen->broadcast};
}

QString RVNetworkHelper::getIPAddressForHostname(const QString &host)
{
    const QString name = NetworkFacts::hostWithoutPort(host);
    if (name.isEmpty())
        return QString();
    return NetworkFacts::current().resolveIPv4(name);
}

bool RVNetworkHelper::probePort(quint16 port, const QString &host)
{
    const QString address = getIPAddressForHostname(host);
    if (address.isEmpty())
        return false;
    // The timeout is read from Timeouts::tcpProbeMs on each call.
    return NetworkFacts::current().probeTcp(address, port, Timeouts::tcpProbeMs.load());
}

bool RVNetworkHelper::probePort(const QString &host)
{
    return probePort(80, host);
}

bool RVNetworkHelper::isInternetConnection()
{
    return NetworkFacts::current().anyNetworkUp();
}

QList<ArpEntry> RVNetworkHelper::arpTableEntries()
{
    const NetworkFacts &facts = NetworkFacts::current();
    const Result<QList<NeighbourEntry>> neighbours = facts.neighbours();
    if (!neighbours) {
        // An unreadable table gives an empty list, so every lookup in it finds nothing and the
        // home check answers false.
        qCWarning(lcNetwork) << "ARP table not readable:" << neighbours.message();
        return {};
    }
    QList<ArpEntry> entries;
    for (const NeighbourEntry &neighbour : neighbours.value()) {
        const QString name = facts.reverseLookup(neighbour.ip);
        // Neighbours without a reverse name are listed as "?"; the last two fields stay default.
        entries.append({neighbour.ip, neighbour.mac, name.isEmpty() ? QStringLiteral("?") : name, {}, {}});
    }
    return entries;
}

} // namespace quorvel
