#pragma once

#include "BurstLimiter.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace quorvel {

// Runs an update at once while requests are rare. When they come in a stream, the update runs
// at most once per interval (after a short burst), each run standing for all the requests
// since the one before; the last request of a stream is always followed by a run.
class UpdatePacer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdatePacer)

public:
    static constexpr int kDefaultBurst = 16;
    static constexpr int kDefaultIntervalMs = 500;

    explicit UpdatePacer(std::function<void()> run, QObject *parent = nullptr, int burst = kDefaultBurst,
                         int intervalMs = kDefaultIntervalMs);

    void request();
    // A request waits for its run.
    bool isPending() const { return m_timer.isActive(); }

private:
    void onTimeout();

    std::function<void()> m_run;
    BurstLimiter m_limiter;
    QTimer m_timer;
};

} // namespace quorvel
