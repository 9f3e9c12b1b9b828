#pragma once

#include <QVariant>

namespace quorvel {

// Where the application shows itself: the status item in the tray, the dock icon (taskbar
// presence and launcher badge), both or neither, from the user default "MENU_DOCK_STATE".
struct MenuDockState
{
    bool statusItem = true;
    bool dockIcon = true;

    // The stored value: 0 status item only, 1 dock icon only, 2 or absent (an invalid variant)
    // both, anything else neither.
    static MenuDockState fromValue(const QVariant &stored);
    // The state read from the user defaults.
    static MenuDockState fromDefaults();

    // Without a tray there is nowhere to put the status item: dock only, so the user keeps a
    // way in (the badge, and a second launch opens the caller list).
    MenuDockState forTray(bool trayAvailable) const;

    bool operator==(const MenuDockState &) const = default;
};

} // namespace quorvel
