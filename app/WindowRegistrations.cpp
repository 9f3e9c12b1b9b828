#include "WindowRegistrations.h"

#include "PreferencesWindow.h"
#include "QVPreferencesController.h"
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
    // The window is made on first use and kept; its controller lives as long as the program.
    static PreferencesWindow *window = nullptr;
    const auto preferenceWindow = [] {
        QVPreferencesController &controller = QVPreferencesController::sharedController();
        // The shell's entries are looked up when the window opens: whatever is built in by then.
        const ShellRegistry &shell = ShellRegistry::shared();
        if (shell.openAssistant)
            controller.setShowAssistant([] {
                if (ShellRegistry::shared().openAssistant)
                    ShellRegistry::shared().openAssistant(true);
            });
        else
            controller.setShowAssistant({});
        if (shell.updateReverseSearchInBackground)
            controller.setUpdateReverseSearchDefinitions([] {
                if (ShellRegistry::shared().updateReverseSearchInBackground)
                    ShellRegistry::shared().updateReverseSearchInBackground();
            });
        else
            controller.setUpdateReverseSearchDefinitions({});
        if (!window)
            window = new PreferencesWindow(controller);
        return window;
    };
    ShellRegistry &registry = ShellRegistry::shared();
    registry.openPreferenceWindow = [preferenceWindow] {
        preferenceWindow();
        QVPreferencesController::sharedController().openPreferenceWindow();
    };
    registry.addProfile = [preferenceWindow] {
        preferenceWindow();
        QVPreferencesController::sharedController().addProfile();
    };
    registry.centerPreferenceWindow = [preferenceWindow] { preferenceWindow()->centerWindow(); };
}

void WindowRegistrations::registerCallinglistWindow()
{
}

} // namespace quorvel
