/*
 * Keeps the bucket as milliseconds of credit: refill adds the time elapsed since the last look,
 * capped at burst times interval, and each token costs one interval.
 */
#include "BurstLimiter.h"

#include <algorithm>

namespace quorvel {

BurstLimiter::BurstLimiter(int burst, int intervalMs, std::function<qint64()> now)
    : m_burst(std::max(1, burst))
    , m_intervalMs(std::max(1, intervalMs))
    , m_now(std::move(now))
{
    if (!m_now) {
        m_steady.start();
        m_now = [this] { return m_steady.elapsed(); };
    }
    m_last = m_now();
    m_credit = qint64(m_burst) * m_intervalMs;
}

void BurstLimiter::refill()
{
    const qint64 now = m_now();
    // A clock that steps back adds nothing; with burst 3 and interval 200, credit never exceeds
    // 600.
    m_credit = std::min(m_credit + std::max<qint64>(0, now - m_last), qint64(m_burst) * m_intervalMs);
    m_last = now;
}

bool BurstLimiter::tryTake()
{
    refill();
    if (m_credit < m_intervalMs)
        return false;
    m_credit -= m_intervalMs;
    return true;
}

int BurstLimiter::msUntilNext()
{
    refill();
    return int(std::max<qint64>(0, m_intervalMs - m_credit));
}

} // namespace quorvel
