/*
 * Runs the update through a burst limiter: a request runs it at once while the limiter allows,
 * otherwise one single-shot timer runs it once for every request since.
 */
#include "UpdatePacer.h"

namespace quorvel {

UpdatePacer::UpdatePacer(std::function<void()> run, QObject *parent, int burst, int intervalMs)
    : QObject(parent)
    , m_run(std::move(run))
    , m_limiter(burst, intervalMs)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &UpdatePacer::onTimeout);
}

void UpdatePacer::request()
{
    // A waiting run covers this request too.
    if (m_timer.isActive())
        return;
    if (m_limiter.tryTake()) {
        m_run();
        return;
    }
    m_timer.start(m_limiter.msUntilNext());
}

void UpdatePacer::onTimeout()
{
    if (!m_limiter.tryTake()) {
        // Waits at least 1 ms, so a zero wait cannot start the timer again and again without
        // pause.
        m_timer.start(std::max(1, m_limiter.msUntilNext()));
        return;
    }
    m_run();
}

} // namespace quorvel
