#pragma once

#include <QElapsedTimer>

#include <functional>

namespace quorvel {

// Lets a few things through at once and then no more than one per interval: a token bucket that
// holds `burst` tokens and gains one every `intervalMs`. What the call monitor shows goes
// through it, so that a router reporting calls faster than anyone can read them gets a few
// updates a second instead of one per line.
class BurstLimiter
{
public:
    // now: milliseconds on a steady clock (tests give their own).
    BurstLimiter(int burst, int intervalMs, std::function<qint64()> now = {});
    BurstLimiter(const BurstLimiter &) = delete;
    BurstLimiter &operator=(const BurstLimiter &) = delete;

    // Takes a token when there is one.
    bool tryTake();
    // Milliseconds until the next token (0 when one is there).
    int msUntilNext();

private:
    void refill();

    const int m_burst;
    const int m_intervalMs;
    std::function<qint64()> m_now;
    QElapsedTimer m_steady;
    // In milliseconds' worth of tokens, so that partial intervals are kept.
    qint64 m_credit = 0;
    qint64 m_last = 0;
};

} // namespace quorvel
