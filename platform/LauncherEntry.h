#pragma once

#include <QString>

namespace quorvel {

// The badge of the application's launcher entry (docks and task bars that follow the
// com.canonical.Unity.LauncherEntry convention on the session bus).
class LauncherEntry
{
public:
    // The name of the application's desktop file without ".desktop" (also its icon's name).
    static QString desktopEntry();
    // The desktop entry the badge belongs to: "application://quorvel.desktop".
    static QString applicationUri();
    static QString objectPath();

    // Shows count on the badge, or hides the badge for a null or empty text. A text that is not
    // a whole number also hides it (the convention carries only numbers). False when there is
    // no session bus or the signal could not be sent.
    static bool setBadgeLabel(const QString &text);

    // Whether the badge may show at all: not while the application keeps out of the dock and
    // task bar. Turning it off hides a shown badge; turning it on shows the last count again.
    static bool setBadgeAllowed(bool allowed);
    static bool isBadgeAllowed();
};

} // namespace quorvel
