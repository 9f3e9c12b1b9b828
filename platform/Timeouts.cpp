/*
 * Defines the process-wide atomic limits with their working values. restoreDefaults puts each one
 * back, so that a test which shortened a limit does not leave it short for the next test.
 */
#include "Timeouts.h"

namespace quorvel {

std::atomic<int> Timeouts::routerCommandMs{20'000};
std::atomic<int> Timeouts::routerLoginMs{60'000};
std::atomic<int> Timeouts::routerStallMs{20'000};
std::atomic<int> Timeouts::routerAnswerMs{300'000};
std::atomic<int> Timeouts::tcpProbeMs{3'000};
std::atomic<int> Timeouts::scriptRunMs{60'000};
std::atomic<int> Timeouts::storageMs{20'000};
std::atomic<int> Timeouts::callMonitorRetryMs{2'000};
std::atomic<int> Timeouts::resolveMs{5'000};

void Timeouts::restoreDefaults()
{
    // These values repeat the initialisers above, so a new default has to be written in both
    // places.
    routerCommandMs = 20'000;
    routerLoginMs = 60'000;
    routerStallMs = 20'000;
    routerAnswerMs = 300'000;
    tcpProbeMs = 3'000;
    scriptRunMs = 60'000;
    storageMs = 20'000;
    callMonitorRetryMs = 2'000;
    resolveMs = 5'000;
}

// 64 × 1024 × 1024 = 67,108,864 bytes.
std::atomic<qint64> Limits::storageDownloadBytes{64 * 1024 * 1024};

void Limits::restoreDefaults()
{
    storageDownloadBytes = 64 * 1024 * 1024;
}

} // namespace quorvel
