/*
 * Keeps the installed clock in an atomic pointer; while none is installed, current() answers the
 * one system clock.
 */
#include "Clock.h"

#include <atomic>

namespace quorvel {

namespace {
SystemClock s_systemClock;
std::atomic<Clock *> s_clock{nullptr};
} // namespace

Clock &Clock::current()
{
    Clock *clock = s_clock.load(std::memory_order_acquire);
    return clock ? *clock : s_systemClock;
}

void Clock::install(Clock *clock)
{
    s_clock.store(clock, std::memory_order_release);
}

} // namespace quorvel
