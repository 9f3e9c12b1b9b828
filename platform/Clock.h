#pragma once

#include <QDateTime>
#include <QMutex>

namespace quorvel {

// The program's notion of "now". Code that measures time spans or stamps records asks this
// clock, so tests can move time forward instead of sleeping.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    qint64 secsSinceEpoch() const { return now().toSecsSinceEpoch(); }
    qint64 msecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }

    // The clock in use; the system clock unless a test installed another one.
    static Clock &current();
    // Installs a clock (nullptr returns to the system clock). The caller keeps ownership.
    static void install(Clock *clock);
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that only moves when told to.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(const QDateTime &start = QDateTime::fromSecsSinceEpoch(1'700'000'000))
        : m_now(start)
    {
    }
    QDateTime now() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_now;
    }
    void set(const QDateTime &when)
    {
        QMutexLocker lock(&m_mutex);
        m_now = when;
    }
    void advance(qint64 msecs)
    {
        QMutexLocker lock(&m_mutex);
        m_now = m_now.addMSecs(msecs);
    }

private:
    mutable QMutex m_mutex;
    QDateTime m_now;
};

// Installs a clock for the lifetime of the guard.
class ScopedClock
{
public:
    explicit ScopedClock(Clock *clock) { Clock::install(clock); }
    ~ScopedClock() { Clock::install(nullptr); }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;
};

} // namespace quorvel
