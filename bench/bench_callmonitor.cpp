// How long a ringing call takes from its line arriving on the feed socket to the call
// notification being handed to the desktop's notification service, all in one process.
#include "QVPreferencesManager.h"
#include "StreamListener.h"
#include "UserNotificationCenter.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <benchmark/benchmark.h>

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
        state.ResumeTiming();
    }
    state.counters["notified"] = center.delivered;
    QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
}
BENCHMARK(BM_RingToNotification)->Unit(benchmark::kMicrosecond);

} // namespace
