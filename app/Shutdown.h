#pragma once

namespace quorvel {

// The program's end within a bounded time, also while router requests run on pool threads or
// an alert is open: alerts are only logged from then on, every router exchange in flight is
// aborted (its answer counts as no answer, so nothing half is stored) and the pool threads get
// a short time to finish before the process leaves without them.
class Shutdown
{
public:
    // How long the pool threads get after the event loop has ended.
    static constexpr int finishBudgetMs = 1500;

    // As the event loop is asked to end (signal, Quit). Safe to call more than once.
    static void begin();
    // After the event loop: waits for the pool threads, handing main-thread work over meanwhile.
    // Past budgetMs it ends the process at once with exitCode.
    static void finish(int exitCode, int budgetMs = finishBudgetMs);
};

} // namespace quorvel
