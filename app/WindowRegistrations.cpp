#include "WindowRegistrations.h"

#include "QVCallerlistWindow.h"
#include "QVCallinglist.h"
#include "QVCallinglistDataSource.h"
#include "ShellRegistry.h"
#include "StatusMenuView.h"

namespace quorvel {

WindowRegistrations::WindowRegistrations(StatusMenuView &menuView)
    : m_menuView(menuView)
{
    registerPreferenceWindow();
    registerCallinglistWindow();
}

WindowRegistrations::~WindowRegistrations()
{
    ShellRegistry &registry = ShellRegistry::shared();
    registry.openPreferenceWindow = {};
    registry.addProfile = {};
    registry.centerPreferenceWindow = {};
    registry.openCallinglistWindow = {};
    // The window goes before the menus it shows.
    m_callinglistWindow.reset();
    m_callinglist.reset();
}

void WindowRegistrations::registerPreferenceWindow()
{
}

void WindowRegistrations::registerCallinglistWindow()
{
    ShellRegistry::shared().openCallinglistWindow = [this] { callinglistWindow().openCallinglistWindow(); };
}

QVCallerlistWindow &WindowRegistrations::callinglistWindow()
{
    if (m_callinglistWindow)
        return *m_callinglistWindow;
    // Made at the first opening, when every window has registered: an entry still empty then
    // stays empty, and its menu item disabled.
    m_callinglist = std::make_unique<QVCallinglistDataSource>(QVCallinglist::sharedInstance());
    const ShellRegistry &registry = ShellRegistry::shared();
    if (const auto dial = registry.openNewCallWindowWithNumber)
        m_callinglist->setOpenNewCallWindowWithNumber(dial);
    m_callinglistWindow = std::make_unique<QVCallerlistWindow>(*m_callinglist);
    m_callinglistWindow->setSharedMenus({ m_menuView.latestCallsMenu(), m_menuView.locationsMenu(),
        m_menuView.extensionsMenu(), m_menuView.wlanAction(), m_menuView.callMonitorAction(),
        m_menuView.remoteAction(), m_menuView.quitAction() });
    return *m_callinglistWindow;
}

} // namespace quorvel
