#pragma once

namespace quorvel {

// The menu side of the shell as the start-up and activation sequences see it: the status menu
// (tray menu, also used as the dock menu) and its submenus and switches. The menus read the
// current location, the store and the call-monitor client themselves.
// Called on the main thread only.
class ShellMenus
{
public:
    virtual ~ShellMenus() = default;

    // Rebuilds the latest-calls submenu ("OutgoingCalls" and the store's recent calls).
    virtual void expandLatestCallsMenu() = 0;
    // Rebuilds the locations submenu, the current location ticked.
    virtual void expandLocationMenuItems() = 0;
    // Rebuilds the extensions submenu with each extension's call state.
    virtual void expandExtensionMenu() = 0;
    // The remote-access switch.
    virtual void setRemoteItems(bool enabled, bool checked) = 0;
    // The WLAN switch, set directly (activation greys it out until the router answers).
    virtual void setWLANItems(bool enabled, bool checked) = 0;
    // The WLAN switch from the current location's WLAN status bits.
    virtual void setWLANStatus() = 0;
    // The call-monitor switch ticked exactly when the call-monitor client is connected.
    virtual void setCallmonitorStatus() = 0;
};

} // namespace quorvel
