#pragma once

#include <memory>

namespace quorvel {

class QVPreferences;

// The router's call-monitor feed is switched on by dialling a code through the router's dial
// helper, which on a real router rings the telephone chosen for dialling first: it is only done
// when the feed is found off.
namespace CallMonitorSwitch {

enum class FeedState {
    On,      // the call monitor is connected to it, or its port opens
    Off,     // the router answers, its feed does not
    Unknown, // away from the router's network: the feed cannot be reached from outside
};

// Whether the call monitor is connected to this location's feed now (main thread).
bool clientConnected(const std::shared_ptr<QVPreferences> &location);
// Looks at the location's feed, On at once when the client was found connected; else may wait
// for a connection attempt (run it on a worker thread).
FeedState feedState(const std::shared_ptr<QVPreferences> &location, bool clientConnected);

} // namespace CallMonitorSwitch

} // namespace quorvel
