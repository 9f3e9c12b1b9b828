/*
 * Answers whether a host can be reached and watches for changes, using NetworkFacts and Qt's
 * network-information backend. A watch only forwards the backend's reachabilityChanged signal, so
 * it reports changes of the network, not of one host. The reachability check resolves the host on
 * a detached thread with a time limit, accepts loopback at once, and otherwise asks whether any
 * network is up.
 */
#include "NetworkReachability.h"

#include "MainThread.h"
#include "NetworkFacts.h"
#include "Timeouts.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkInformation>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorvel {

Q_LOGGING_CATEGORY(lcReachability, "quorvel.platform.reachability")

namespace {

class NetworkHostWatch final : public HostWatch
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkHostWatch)

public:
    explicit NetworkHostWatch(const QString &host) : m_host(host) {}
    ~NetworkHostWatch() override = default;

    QString host() const override { return m_host; }

    void start() override
    {
        // Starting twice keeps one connection; when no backend loads, the watch stays silent.
        if (m_connection || !NetworkReachability::loadBackend())
            return;
        // With this as context, the connection ends when the watch is destroyed.
        m_connection = connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this] { emit reachabilityChanged(this); });
    }

    void stop() override
    {
        disconnect(m_connection);
        m_connection = {};
    }

private:
    QString m_host;
    QMetaObject::Connection m_connection;
};

// The answer of a lookup that may outlive the caller's wait.
struct PendingLookup
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QString address;
};

// getaddrinfo has no time limit of its own: the lookup runs on a thread of its own, and a caller
// that stops waiting leaves it to finish alone.
QString resolveWithin(const QString &host, int timeoutMs)
{
    // Shared with the thread, so its answer has somewhere to go after this function returns on
    // timeout.
    auto pending = std::make_shared<PendingLookup>();
    // Taken on the caller's thread, so the lookup uses the facts current at the call.
    const NetworkFacts *facts = &NetworkFacts::current();
    std::thread([pending, facts, host] {
        const QString address = facts->resolveIPv4(host);
        const std::lock_guard lock(pending->mutex);
        pending->address = address;
        pending->finished = true;
        pending->done.notify_all();
    }).detach();
    std::unique_lock lock(pending->mutex);
    // The predicate covers spurious wakeups and a notify before the wait starts; with timeoutMs
    // 2000 and a 3 s lookup, the caller gets "" after 2 s.
    if (!pending->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&pending] { return pending->finished; })) {
        qCInfo(lcReachability).noquote() << "no answer for" << host << "within" << timeoutMs << "ms";
        return QString();
    }
    return pending->address;
}

} // namespace

bool NetworkReachability::loadBackend()
{
    // A plain bool, since it is only touched past the main-thread check.
    static bool tried = false;
    if (QNetworkInformation::instance())
        return true;
    if (!isMainThread() || tried)
        return false;
    tried = true;
    if (QNetworkInformation::loadDefaultBackend())
        return true;
    qCInfo(lcReachability) << "no network-information backend; host watches will not report changes";
    return false;
}

std::unique_ptr<HostWatch> NetworkReachability::watchHost(const QString &host)
{
    return std::make_unique<NetworkHostWatch>(host);
}

bool NetworkReachability::isReachableWithoutConnection(const QString &host)
{
    const QString name = NetworkFacts::hostWithoutPort(host);
    if (name.isEmpty())
        return false;
    const QString address = resolveWithin(name, Timeouts::resolveMs);
    if (address.isEmpty())
        return false;
    // This machine answers without any network.
    if (QHostAddress(address).isLoopback())
        return true;
    // Gives anyNetworkUp a backend to ask; off the main thread it uses whatever already exists.
    if (isMainThread())
        loadBackend();
    return NetworkFacts::current().anyNetworkUp();
}

} // namespace quorvel

#include "NetworkReachability.moc"
