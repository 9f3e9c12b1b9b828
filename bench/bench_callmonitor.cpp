// How long a ringing call takes from its line arriving on the feed socket to the call
// notification being handed to the desktop's notification service, all in one process; and what
// a flood of lines on the feed costs the program: the longest time its event loop is kept from
// anything else (a window to open, a click) and the memory it takes.
#include "QVPreferencesManager.h"
#include "CallNotifier.h"
#include "StreamListener.h"
#include "UserNotificationCenter.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace quorvel;

namespace {

// Ends the wait as soon as the notification is requested.
class StopwatchCenter final : public UserNotificationCenter
{
public:
    QEventLoop *loop = nullptr;
    int delivered = 0;
    bool isAvailable() const override { return true; }
    quint64 deliverNotification(const UserNotification &) override
    {
        ++delivered;
        if (loop)
            loop->quit();
        return quint64(delivered);
    }
    void removeDeliveredNotification(quint64) override {}
    void removeAllDeliveredNotifications() override {}
};

void BM_RingToNotification(benchmark::State &state)
{
    auto prefs = QVPreferences::initWithDummy();
    prefs->setUseNotifications(true);
    prefs->setUseReverseSearch(false);
    QVPreferencesManager::sharedManager().setCurrentPreferences(prefs);

    QTcpServer server;
    if (!server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0)) {
        state.SkipWithError("no loopback listener");
        return;
    }
    StopwatchCenter center;
    StreamListener listener(&center);
    listener.setPort(server.serverPort());
    listener.connect(QStringLiteral("127.0.0.1"));
    if (!server.waitForNewConnection(5000)) {
        state.SkipWithError("the client did not connect");
        return;
    }
    QTcpSocket *feed = server.nextPendingConnection();
    QEventLoop loop;
    center.loop = &loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec(); // let the client see its open event

    int connID = 0;
    for (auto _ : state) {
        const QByteArray line = "10.01.24 12:00:00;RING;" + QByteArray::number(connID++ % 100)
                                + ";0301234567;5551;SIP0;\r\n";
        feed->write(line);
        feed->flush();
        loop.exec();
        state.PauseTiming();
        listener.resetMonitorCalls();
        // Rings as a real feed brings them, apart: the notifier lets a burst of six through and
        // then one per half second (a flood is summed up; BM_FeedFlood measures that). Spaced
        // by more than that, every ring gets its own notification.
        QEventLoop apart;
        QTimer::singleShot(CallNotifier::kIntervalMs + 20, &apart, &QEventLoop::quit);
        apart.exec();
        state.ResumeTiming();
    }
    state.counters["notified"] = center.delivered;
    if (center.delivered != static_cast<int>(state.iterations()))
        state.SkipWithError("a ring was summed up instead of notified on its own");
    QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
}
BENCHMARK(BM_RingToNotification)->Iterations(20)->Unit(benchmark::kMicrosecond);

// The resident memory of this process, from the second field of /proc/self/statm (pages).
qint64 residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * (::sysconf(_SC_PAGESIZE) / 1024);
}

// A router that floods: a thread of its own writes valid "RING" lines to the one client at
// `rate` lines a second for `seconds`, so the flood does not wait on the program's event loop.
class FloodingRouter
{
public:
    FloodingRouter()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 1) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~FloodingRouter()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_client >= 0)
            ::close(m_client);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    FloodingRouter(const FloodingRouter &) = delete;
    FloodingRouter &operator=(const FloodingRouter &) = delete;

    quint16 port() const { return m_port; }
    bool accept()
    {
        m_client = ::accept(m_listener, nullptr, nullptr);
        return m_client >= 0;
    }
    void flood(int rate, int seconds)
    {
        m_thread = std::thread([this, rate, seconds] {
            QElapsedTimer clock;
            clock.start();
            qint64 sent = 0;
            while (clock.elapsed() < seconds * 1000LL) {
                const qint64 due = clock.elapsed() * rate / 1000;
                QByteArray batch;
                for (; sent < due; ++sent)
                    batch += "10.01.24 12:00:00;RING;" + QByteArray::number(sent % 100) + ";0301"
                             + QByteArray::number(1000000 + sent) + ";5551;SIP0;\r\n";
                // Blocks while the program does not read: the system's buffers are the router's.
                for (qsizetype at = 0; at < batch.size();) {
                    const ssize_t n = ::write(m_client, batch.constData() + at, size_t(batch.size() - at));
                    if (n <= 0)
                        return;
                    at += n;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            m_done = true;
        });
    }
    bool done() const { return m_done; }

private:
    int m_listener = -1;
    int m_client = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
};

// A flood of `rate` lines a second for five seconds against a client whose call-monitor window
// is chosen (each line would open it). Counters: the longest pause of a 10 ms timer on the main
// thread during and after the flood (what a window to be opened waits at most), the growth of the
// resident memory, and how long the lines still take once the flood ended.
void BM_FeedFlood(benchmark::State &state)
{
    const int rate = int(state.range(0));
    constexpr int kSeconds = 5;
    auto prefs = QVPreferences::initWithDummy();
    prefs->setUseNotifications(false);
    prefs->setUseNotifier(false);
    prefs->setUseReverseSearch(false);
    QVPreferencesManager::sharedManager().setCurrentPreferences(prefs);
    StopwatchCenter center;

    for (auto _ : state) {
        FloodingRouter router;
        StreamListener listener(&center);
        listener.setPort(router.port());
        listener.connect(QStringLiteral("127.0.0.1"));
        if (!router.accept()) {
            state.SkipWithError("the client did not connect");
            return;
        }
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        const qint64 before = residentKiB();
        qint64 most = before;
        qint64 longestPause = 0;
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            longestPause = std::max(longestPause, sinceTick.restart());
            most = std::max(most, residentKiB());
            if (router.done() && listener.queuedLines() == 0)
                loop.quit();
        });
        QElapsedTimer flood;
        flood.start();
        router.flood(rate, kSeconds);
        tick.start(10);
        loop.exec();
        const qint64 drained = flood.elapsed() - kSeconds * 1000LL;
        state.counters["longest_pause_ms"] = double(longestPause);
        state.counters["rss_growth_mib"] = double(most - before) / 1024;
        state.counters["drained_after_ms"] = double(std::max<qint64>(0, drained));
        state.counters["calls_kept"] = double(listener.monitorCalls().size());
        listener.disconnect();
    }
    QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
}
BENCHMARK(BM_FeedFlood)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
