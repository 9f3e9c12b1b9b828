#pragma once

#include "Reachability.h"

namespace quorvel {

// Reachability from the system's network-information service and name resolution. Watches
// report each change of the network's reachability; where no network-information backend
// loads (containers, systems without NetworkManager) they never report.
class NetworkReachability final : public Reachability
{
public:
    std::unique_ptr<HostWatch> watchHost(const QString &host) override;
    // The network is up (or the host is this machine) and host, without a ":port" suffix,
    // resolves within Timeouts::resolveMs. Blocks the caller for at most that long.
    bool isReachableWithoutConnection(const QString &host) override;

    // Loads the system's default network-information backend once; false when none loads.
    // Main thread only.
    static bool loadBackend();
};

} // namespace quorvel
