#include "WindowRegistrations.h"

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
}

void WindowRegistrations::registerPreferenceWindow()
{
}

void WindowRegistrations::registerCallinglistWindow()
{
}

} // namespace quorvel
