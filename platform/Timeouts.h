#pragma once

#include <QtGlobal>

#include <atomic>

namespace quorvel {

// Time limits of waits on outside peers, in milliseconds. Tests shorten them so that a
// "no answer in time" case takes milliseconds instead of the real 20 or 60 seconds.
struct Timeouts
{
    // A router command's wait for the first answer.
    static std::atomic<int> routerCommandMs;
    // Each request of a router login.
    static std::atomic<int> routerLoginMs;
    // An answer that stalls after its first bytes.
    static std::atomic<int> routerStallMs;
    // A router answer as a whole, from its header to its last byte.
    static std::atomic<int> routerAnswerMs;
    // A TCP reachability probe.
    static std::atomic<int> tcpProbeMs;
    // A user script run.
    static std::atomic<int> scriptRunMs;
    // The router storage's (FTP) greeting, TLS set-up and login, and each reply or stall after it.
    static std::atomic<int> storageMs;
    // The first pause before the call monitor tries a lost feed again (it doubles up to a minute).
    static std::atomic<int> callMonitorRetryMs;
    // A host name lookup whose caller waits for it (the reachability test).
    static std::atomic<int> resolveMs;

    static void restoreDefaults();
};

// Size limits of what is taken from outside peers, in bytes. Tests lower them.
struct Limits
{
    // One file fetched from the router's storage (a recording or a fax) and one folder listing.
    static std::atomic<qint64> storageDownloadBytes;

    static void restoreDefaults();
};

} // namespace quorvel
