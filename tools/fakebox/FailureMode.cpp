/*
 * Maps failure modes to and from their short text names through one shared table, and names the
 * services. Both lookups walk the table in order; an unknown mode gives an empty name, and an
 * unknown name returns false without touching *mode.
 */
#include "FailureMode.h"

namespace quorvel::fakebox {

namespace {

struct ModeName
{
    FailureMode mode;
    const char *name;
};

// Both directions read this one table, so a name added here is printed and parsed alike. Each mode
// and each name appears once, so the first match is the only one.
constexpr ModeName kModeNames[] = {
    {FailureMode::None, "none"},
    {FailureMode::Unauthorized, "401"},
    {FailureMode::NoAnswer, "no-answer"},
    {FailureMode::DropConnection, "drop"},
    {FailureMode::StallAfterHeader, "stall-after-header"},
    {FailureMode::StallMidBody, "stall-mid-body"},
    {FailureMode::LoginPage, "login-page"},
    {FailureMode::AuthorizationRequired, "authorization-required"},
    {FailureMode::Malformed, "malformed"},
    {FailureMode::Garbled, "garbled"},
    {FailureMode::Empty, "empty"},
    {FailureMode::Huge, "huge"},
    {FailureMode::Trickle, "trickle"},
    {FailureMode::ServerError, "500"},
};

} // namespace

QString failureModeName(FailureMode mode)
{
    for (const ModeName &entry : kModeNames) {
        if (entry.mode == mode)
            return QLatin1String(entry.name);
    }
    // A mode missing from the table gets an empty name rather than a placeholder.
    return {};
}

bool failureModeFromName(const QString &name, FailureMode *mode)
{
    for (const ModeName &entry : kModeNames) {
        if (name == QLatin1String(entry.name)) {
            *mode = entry.mode;
            return true;
        }
    }
    // *mode keeps whatever the caller put there, so callers can preset a default before parsing.
    return false;
}

QString serviceName(Service service)
{
    switch (service) {
    case Service::Http: return QStringLiteral("http");
    case Service::Tr064: return QStringLiteral("tr064");
    case Service::Https: return QStringLiteral("https");
    case Service::Any: break;
    }
    // Service::Any, and any value outside the named cases, is named "any".
    return QStringLiteral("any");
}

} // namespace quorvel::fakebox
