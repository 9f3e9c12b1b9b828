/*
 * Answers network questions about this Linux machine from Qt's interface list, the kernel's /proc
 * route and ARP texts, the C resolver and trial TCP connections. current() hands out either the
 * facts a test installed through setCurrent or one process-wide SystemNetworkFacts; the pointer is
 * atomic, so every thread sees a swap. The /proc parsers are static and take plain text, so they
 * work on any captured table; the system class only reads the files and passes their text on.
 * networkUpFor holds the rule that anyNetworkUp applies to the system's reachability.
 */
#include "NetworkFacts.h"

#include "MainThread.h"

#include <QFile>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QTcpSocket>

#include <atomic>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace quorvel {

Q_LOGGING_CATEGORY(lcNetworkFacts, "quorvel.platform.network")

namespace {

// Null means no installed facts; written by setCurrent and read by current from any thread.
std::atomic<const NetworkFacts *> g_installed{nullptr};

// ATF_COM in the kernel's neighbour flags: the hardware address is known.
constexpr int kArpComplete = 0x02;

// Failure carries code 1 with Qt's error text; the whole file is read as Latin-1.
Result<QString> readProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return Result<QString>::failure(1, file.errorString());
    return QString::fromLatin1(file.readAll());
}

} // namespace

const NetworkFacts &NetworkFacts::current()
{
    // Built on the first call, even when a test has facts installed, and kept until exit.
    static const SystemNetworkFacts system;
    const NetworkFacts *installed = g_installed.load();
    return installed ? *installed : system;
}

void NetworkFacts::setCurrent(const NetworkFacts *facts)
{
    g_installed.store(facts);
}

QList<NeighbourEntry> NetworkFacts::parseProcNetArp(const QString &text)
{
    // IP address, HW type, Flags, HW address, Mask, Device; the first line is the header.
    QList<NeighbourEntry> entries;
    // Empty lines are dropped before counting, so index 1 is the first data row.
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList columns = lines[i].simplified().split(u' ');
        if (columns.size() < 4)
            continue;
        bool ok = false;
        const int flags = columns[2].toInt(&ok, 16);
        const QString mac = columns[3].toLower();
        // A row is kept only when its flags parse and include kArpComplete and its address is
        // IPv4; all-zero and all-ones MACs are dropped even when flagged complete, compared after
        // lower-casing.
        if (!ok || !(flags & kArpComplete) || mac == QLatin1String("00:00:00:00:00:00")
            || mac == QLatin1String("ff:ff:ff:ff:ff:ff") || QHostAddress(columns[0]).protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        entries.append({columns[0], mac});
    }
    return entries;
}

QString NetworkFacts::defaultRouteInProcNetRoute(const QString &text)
{
    // Iface, Destination, Gateway, Flags, ... in hexadecimal; RTF_UP is 0x1.
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList columns = lines[i].simplified().split(u' ');
        if (columns.size() < 8)
            continue;
        bool ok = false;
        const int flags = columns[3].toInt(&ok, 16);
        // Destination (column 1) and mask (column 7) both zero mark the default route; for "eth0
        // 00000000 <gateway> 0003 ..." the flags 3 include RTF_UP, so eth0 is returned. The first
        // such row wins.
        if (ok && (flags & 0x1) && columns[1] == QLatin1String("00000000") && columns[7] == QLatin1String("00000000"))
            return columns[0];
    }
    return QString();
}

QString NetworkFacts::hostWithoutPort(const QString &host)
{
    const QString trimmed = host.trimmed();
    if (trimmed.count(u':') != 1)
        return trimmed;
    return trimmed.section(u':', 0, 0);
}

QList<InterfaceAddress> SystemNetworkFacts::interfaces() const
{
    QList<InterfaceAddress> result;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : all) {
        const auto flags = interface.flags();
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            // Only IPv4 entries are listed; an interface with several IPv4 addresses yields one
            // item each, all sharing its name and flags.
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            InterfaceAddress address;
            address.name = interface.name();
            address.address = entry.ip().toString();
            address.netmask = entry.netmask().toString();
            address.broadcast = entry.broadcast().isNull() ? QString() : entry.broadcast().toString();
            // Up needs both IsUp and IsRunning; one without the other counts as down.
            address.up = flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
            address.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
            result.append(address);
        }
    }
    return result;
}

QString SystemNetworkFacts::defaultRouteInterface() const
{
    // An unreadable routing table is logged and then reported the same as a table with no default
    // route.
    const Result<QString> text = readProcFile(QStringLiteral("/proc/net/route"));
    if (!text) {
        qCWarning(lcNetworkFacts) << "routing table not readable:" << text.message();
        return QString();
    }
    return defaultRouteInProcNetRoute(text.value());
}

Result<QList<NeighbourEntry>> SystemNetworkFacts::neighbours() const
{
    const Result<QString> text = readProcFile(QStringLiteral("/proc/net/arp"));
    // Unlike the route, an unreadable ARP table is an error for the caller, carrying the file's
    // error text.
    if (!text)
        return Error{1, text.message()};
    return parseProcNetArp(text.value());
}

QString SystemNetworkFacts::resolveIPv4(const QString &host) const
{
    if (host.isEmpty())
        return QString();
    // AF_INET limits answers to IPv4; SOCK_STREAM keeps one entry per address instead of one per
    // socket type.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found)
        return QString();
    char text[INET_ADDRSTRLEN] = {};
    // Only the first result is used; with AF_INET in the hints its address is a sockaddr_in.
    const auto *in = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
    const bool written = inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr;
    // The list is freed only after the address was copied into text.
    freeaddrinfo(found);
    return written ? QString::fromLatin1(text) : QString();
}

QString SystemNetworkFacts::reverseLookup(const QString &address) const
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    if (inet_pton(AF_INET, address.toLatin1().constData(), &in.sin_addr) != 1)
        return QString();
    char name[NI_MAXHOST] = {};
    // NI_NAMEREQD makes an address without a name fail instead of coming back as dotted text, so
    // the caller gets "".
    if (getnameinfo(reinterpret_cast<const sockaddr *>(&in), sizeof in, name, sizeof name, nullptr, 0, NI_NAMEREQD) != 0)
        return QString();
    return QString::fromUtf8(name);
}

bool SystemNetworkFacts::probeTcp(const QString &address, quint16 port, int timeoutMs) const
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(address), port);
    const bool connected = socket.waitForConnected(timeoutMs);
    // waitForConnected blocks this thread for up to timeoutMs; abort then drops the connection
    // without a graceful close, since only whether it came up matters.
    socket.abort();
    return connected;
}

bool SystemNetworkFacts::anyNetworkUp() const
{
    // The system's network state service knows best; it can only be loaded on the main thread.
    // Tried once: without a backend every later ask would search for one again.
    static std::atomic<bool> tried{false};
    // Only a main-thread caller loads a backend, and only the first one, since exchange lets a
    // single caller claim the attempt; other threads read whatever instance exists.
    if (isMainThread() && !tried.exchange(true) && !QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const QNetworkInformation *information = QNetworkInformation::instance();
    // Without a loaded backend the state is Unknown, which networkUpFor counts as up.
    return networkUpFor(information ? information->reachability() : QNetworkInformation::Reachability::Unknown);
}

bool NetworkFacts::networkUpFor(QNetworkInformation::Reachability reachability)
{
    // Without a network-state service (no NetworkManager, as on many small desktops and in
    // containers) the state is unknown. A router may well answer then, on a network without a
    // default route too; taken as absent, every error about it would be kept from the user.
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

} // namespace quorvel
