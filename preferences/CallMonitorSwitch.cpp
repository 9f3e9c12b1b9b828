/*
 * Decides whether a location's call-monitor feed is on, trying the answers that need no network
 * before the one port probe.
 */
#include "CallMonitorSwitch.h"

#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "RVNetworkHelper.h"
#include "StreamListener.h"

#include <QLoggingCategory>

namespace quorvel {

Q_LOGGING_CATEGORY(lcCallMonitorSwitch, "quorvel.callmonitor.switch")

namespace {

constexpr quint16 feedPort = 1012;

} // namespace

bool CallMonitorSwitch::clientConnected(const std::shared_ptr<QVPreferences> &location)
{
    return location && QVPreferencesManager::sharedManager().isUIDCurrentLocation(location->uid())
        && StreamListener::sharedInstance().isConnected();
}

CallMonitorSwitch::FeedState CallMonitorSwitch::feedState(
    const std::shared_ptr<QVPreferences> &location, bool clientConnected)
{
    // A connected client settles the question. Without a host name, or away from home, there is
    // nothing to probe, so the answer is Unknown rather than Off.
    if (clientConnected)
        return FeedState::On;
    if (!location || location->hostName().isEmpty())
        return FeedState::Unknown;
    if (!RVNetworkHelper::isAtHome(location))
        return FeedState::Unknown;
    // This is the only step here that can wait on the network, and the result is logged with the
    // host name.
    const bool open = RVNetworkHelper::probePort(feedPort, location->hostName());
    qCInfo(lcCallMonitorSwitch).noquote() << "call-monitor feed of" << location->hostName()
                                          << (open ? "answers" : "does not answer");
    return open ? FeedState::On : FeedState::Off;
}

} // namespace quorvel
