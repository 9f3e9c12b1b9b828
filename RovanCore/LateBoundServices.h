#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace quorvel {

class QVPreferences;

// Services that the utility class uses when the part that provides them has registered them,
// and skips when it has not: the router command dispatcher, the WLAN state check and the
// desktop notifier's run state. Each is registered once at start; reading is thread-safe.
class LateBoundServices
{
public:
    // Sends a named router command for a location and answers the router's text.
    using DialWithAction = std::function<QString(const QString &action, const QString &number, const QString &port,
        const std::shared_ptr<QVPreferences> &preferences)>;
    // Runs on a thread of its own; asks the router for the current location's WLAN state.
    using WLANStatusCheck = std::function<void()>;
    // Whether the desktop notifier runs.
    using NotifierRunning = std::function<bool()>;

    static void setDialWithAction(DialWithAction dial);
    static DialWithAction dialWithAction();

    static void setWLANStatusCheck(WLANStatusCheck check);
    static WLANStatusCheck wlanStatusCheck();

    static void setNotifierRunning(NotifierRunning probe);
    static NotifierRunning notifierRunning();
};

} // namespace quorvel
