#pragma once

#include <functional>

namespace quorvel {

// Services that the utility class uses when the part that provides them has registered them,
// and skips when it has not: the WLAN state check and the desktop notifier's run state. Each
// is registered once at start; reading is thread-safe.
class LateBoundServices
{
public:
    // Runs on a thread of its own; asks the router for the current location's WLAN state.
    using WLANStatusCheck = std::function<void()>;
    // Whether the desktop notifier runs.
    using NotifierRunning = std::function<bool()>;

    static void setWLANStatusCheck(WLANStatusCheck check);
    static WLANStatusCheck wlanStatusCheck();

    static void setNotifierRunning(NotifierRunning probe);
    static NotifierRunning notifierRunning();
};

} // namespace quorvel
