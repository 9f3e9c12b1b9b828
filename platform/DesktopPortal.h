#pragma once

#include <QString>

namespace quorvel {

// Where the desktop portal (xdg-desktop-portal) answers on the session bus; each of its
// interfaces (Settings, GlobalShortcuts, ...) lives on this one object.
inline QString desktopPortalService()
{
    return QStringLiteral("org.freedesktop.portal.Desktop");
}

inline QString desktopPortalPath()
{
    return QStringLiteral("/org/freedesktop/portal/desktop");
}

} // namespace quorvel
