/*
 * Connects the shell's windows to ShellRegistry. Each register method stores functions in the
 * registry that make their window on the first call and bring it up, while the windows themselves
 * are owned here. The constructor registers in a fixed order, so entries copied at registration
 * see only what came before. Several lambdas instead read the registry when they run and use
 * whatever is there by then. The destructor clears every entry it set and unregisters the
 * call-monitor display before destroying the objects they reach.
 */
#include "WindowRegistrations.h"

#include "AssistantWindow.h"
#include "GlobalSettings.h"
#include "HotKeys.h"
#include "PreferencesWindow.h"
#include "QVAssistantViewController.h"
#include "QVCallerlistWindow.h"
#include "QVCallinglist.h"
#include "QVCallinglistDataSource.h"
#include "QVCallmonitorController.h"
#include "QVCallmonitorWindow.h"
#include "QVMemoDataSource.h"
#include "QVMemoWindow.h"
#include "QVNewCallController.h"
#include "QVNewCallWindow.h"
#include "QVPreferencesController.h"
#include "QVUpdaterController.h"
#include "ScriptUpdates.h"
#include "ShellRegistry.h"
#include "StatusMenuView.h"
#include "StreamListener.h"
#include "UpdaterWindow.h"
#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include "TrafficShell.h"

namespace quorvel {

WindowRegistrations::WindowRegistrations(StatusMenuView &menuView)
    : m_menuView(menuView)
{
    registerPreferenceWindow();
    registerNewCallWindow();
    registerCallinglistWindow();
    registerAssistant();
    registerCallmonitorWindow();
    registerScriptUpdater();
    registerTrafficMonitor();
    registerMemoWindow();
    // Hot keys are installed after all registrations, and the destructor clears them first.
    HotKeys::install();
}

WindowRegistrations::~WindowRegistrations()
{
    HotKeys::clear();
    ShellRegistry &registry = ShellRegistry::shared();
    // Each entry is emptied before the windows it reaches are destroyed, so a later call through
    // the registry finds an empty function.
    registry.openPreferenceWindow = {};
    registry.addProfile = {};
    registry.centerPreferenceWindow = {};
    registry.openCallinglistWindow = {};
    registry.openNewCallWindow = {};
    registry.openNewCallWindowWithNumber = {};
    registry.openNewCallWindowWithOptions = {};
    registry.openAssistant = {};
    registry.openMemoWindow = {};
    registry.openMemoWindowWithSearchString = {};
    // Unregistered before the display is destroyed.
    CallMonitorServices::registerDisplay(nullptr);
    m_callmonitor.reset();
    // Cleared before the updater and its window, which its callbacks create, are destroyed.
    registry.checkScriptsForUpdate = {};
    m_updaterWindow.reset();
    m_updater.reset();
    registry.toggleTrafficState = {};
    registry.openTrafficPanel = {};
    // The window goes before the menus it shows.
    m_callinglistWindow.reset();
    m_callinglist.reset();
    m_memoWindow.reset();
    m_assistantWindow.reset();
    m_newCallWindow.reset();
    m_preferenceWindow.reset();
}

void WindowRegistrations::registerPreferenceWindow()
{
    // The window is made on first use and kept; its controller lives as long as the program.
    const auto preferenceWindow = [this] {
        QVPreferencesController &controller = QVPreferencesController::sharedController();
        // The shell's entries are looked up when the window opens: whatever is built in by then.
        const ShellRegistry &shell = ShellRegistry::shared();
        // The callback checks the registry again each time it runs, so it does nothing once the
        // entry has been cleared.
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
        // The window is made once, with the shared controller. Its hot key callback goes through
        // the registry each time.
        if (!m_preferenceWindow) {
            m_preferenceWindow = std::make_unique<PreferencesWindow>(controller);
            m_preferenceWindow->globalSettings().setRegisterHotKey([] {
                if (ShellRegistry::shared().registerHotKey)
                    ShellRegistry::shared().registerHotKey();
            });
        }
        return m_preferenceWindow.get();
    };
    ShellRegistry &registry = ShellRegistry::shared();
    // Each entry calls preferenceWindow first, so the window exists before the controller is asked
    // to open, add a profile or centre it.
    registry.openPreferenceWindow = [preferenceWindow] {
        QWidget *window = preferenceWindow();
        QVPreferencesController::sharedController().openPreferenceWindow();
        WindowPlacement::bringUp(window);
    };
    registry.addProfile = [preferenceWindow] {
        preferenceWindow();
        QVPreferencesController::sharedController().addProfile();
    };
    registry.centerPreferenceWindow = [preferenceWindow] { preferenceWindow()->centerWindow(); };
}

void WindowRegistrations::registerNewCallWindow()
{
    // The window is made on first use and kept, as its controller is.
    const auto controller = [this]() -> QVNewCallController & {
        QVNewCallController &shared = QVNewCallController::sharedController();
        if (!m_newCallWindow)
            m_newCallWindow = std::make_unique<QVNewCallWindow>(shared);
        return shared;
    };
    ShellRegistry &registry = ShellRegistry::shared();
    registry.openNewCallWindow = [this, controller](bool visible) {
        controller().openNewCallWindowVisible(visible);
        // A hidden opening only prepares the window; it is brought up only when visible is true.
        if (visible)
            WindowPlacement::bringUp(m_newCallWindow.get());
    };
    registry.openNewCallWindowWithNumber = [this, controller](const QString &number, const ContactTriple &contact) {
        controller().openNewCallWindowWithNumber(number, contact);
        WindowPlacement::bringUp(m_newCallWindow.get());
    };
    // The extra line and delegation choices are passed to the controller unchanged.
    registry.openNewCallWindowWithOptions = [this, controller](const QString &number, const ContactTriple &contact,
                                                               int useAutoline, const QString &useLine, int delegateTo) {
        controller().openNewCallWindowWithNumber(number, contact, useAutoline, useLine, delegateTo);
        WindowPlacement::bringUp(m_newCallWindow.get());
    };
}

void WindowRegistrations::registerCallinglistWindow()
{
    ShellRegistry::shared().openCallinglistWindow = [this] {
        QVCallerlistWindow &window = callinglistWindow();
        window.openCallinglistWindow();
        // Brought up after the window has been told to open, so the window is set up before it
        // comes to the front.
        WindowPlacement::bringUp(&window);
    };
}

QVCallerlistWindow &WindowRegistrations::callinglistWindow()
{
    if (m_callinglistWindow)
        return *m_callinglistWindow;
    // Made at the first opening, when every window has registered: an entry still empty then
    // stays empty, and its menu item disabled.
    m_callinglist = std::make_unique<QVCallinglistDataSource>(QVCallinglist::sharedInstance());
    const ShellRegistry &registry = ShellRegistry::shared();
    // Entries are copied now, so later changes to the registry do not reach the data source.
    if (const auto dial = registry.openNewCallWindowWithNumber)
        m_callinglist->setOpenNewCallWindowWithNumber(dial);
    // Memo lookups from the list always pass true as the second argument.
    if (const auto memos = registry.openMemoWindowWithSearchString)
        m_callinglist->setShowMemo([memos](const QString &number) { memos(number, true); });
    m_callinglistWindow = std::make_unique<QVCallerlistWindow>(*m_callinglist);
    // The application menu is built for this window and gains the traffic items, since the traffic
    // shell exists by the first opening.
    m_callinglistWindow->setSharedMenus({ m_menuView.latestCallsMenu(), m_menuView.locationsMenu(),
        m_menuView.extensionsMenu(), m_menuView.wlanAction(), m_menuView.callMonitorAction(),
        m_menuView.remoteAction(), applicationMenu(m_callinglistWindow.get()) });
    return *m_callinglistWindow;
}

QMenu *WindowRegistrations::applicationMenu(QWidget *parent)
{
    QMenu *menu = m_menuView.applicationMenu(parent);
    // Without a traffic shell the menu is returned as m_menuView built it.
    if (!m_traffic)
        return menu;
    // After the window items, before Preferences.
    QAction *before = nullptr;
    const QList<QAction *> items = menu->actions();
    // The first separator marks the end of the window items. With none, before stays null and the
    // items are appended.
    for (QAction *item : items) {
        if (item->isSeparator()) {
            before = item;
            break;
        }
    }
    // The very actions of the traffic menu, so their ticks agree in every menu that holds them.
    menu->insertActions(before, { m_traffic->trafficPanelMenu(), m_traffic->trafficPrefsMenu() });
    return menu;
}

void WindowRegistrations::registerAssistant()
{
    // Window and controller are made on first use; the controller lives as long as the program.
    ShellMenuModel *model = &m_menuView.model();
    ShellRegistry::shared().openAssistant = [this, model](bool useXibWelcomeText) {
        QVAssistantViewController &controller = QVAssistantViewController::sharedController();
        // The manual set-up callback is set again at every opening; the window is made only once.
        controller.setManualSetUp([model] { model->addManualPreferences(); });
        if (!m_assistantWindow)
            m_assistantWindow = std::make_unique<AssistantWindow>(controller);
        controller.openAssistant(useXibWelcomeText);
        WindowPlacement::bringUp(m_assistantWindow.get());
    };
}

namespace {
// The call-monitor window for the call monitor: the controller follows the calls from the start,
// the window is made at the first opening.
class CallmonitorWindowDisplay final : public CallMonitorDisplay
{
public:
    // The controller is made with the display, so it follows calls from registration on.
    CallmonitorWindowDisplay()
        : m_controller(StreamListener::sharedInstance(), CallinglistRef::shared())
    {
    }

    void openCallmonitorWindow() override
    {
        // The buttons' windows are looked up now: whatever the shell has built in by then.
        const ShellRegistry &shell = ShellRegistry::shared();
        // Entries are copied into the controller at each opening, so a later opening picks up
        // entries registered in the meantime.
        m_controller.setCallBack(shell.openNewCallWindowWithNumber);
        // Wrapped to always ask for a visible window, read from the registry when the button is
        // used.
        if (shell.openNewCallWindow)
            m_controller.setOpenNewCallWindow([] { ShellRegistry::shared().openNewCallWindow(true); });
        m_controller.setOpenCallinglistWindow(shell.openCallinglistWindow);
        m_controller.setOpenMemoWindow(shell.openMemoWindowWithSearchString);
        if (!m_window)
            m_window = std::make_unique<QVCallmonitorWindow>(m_controller);
        m_controller.openCallmonitorWindow();
    }

private:
    QVCallmonitorController m_controller;
    std::unique_ptr<QVCallmonitorWindow> m_window;
};
} // namespace

void WindowRegistrations::registerCallmonitorWindow()
{
    // Made at registration rather than lazily, so its controller starts following calls at once.
    m_callmonitor = std::make_unique<CallmonitorWindowDisplay>();
    CallMonitorServices::registerDisplay(m_callmonitor.get());
}

void WindowRegistrations::registerMemoWindow()
{
    // The window is made on first use and kept, as its controller is.
    const auto controller = [this]() -> QVMemoDataSource & {
        QVMemoDataSource &shared = QVMemoDataSource::sharedController();
        // The window and its application menu are made once, on the first memo request.
        if (!m_memoWindow) {
            m_memoWindow = std::make_unique<QVMemoWindow>(shared);
            // Without a tray this menu is one of the ways to the rest of the program.
            m_memoWindow->menuBar()->addMenu(applicationMenu(m_memoWindow.get()));
        }
        return shared;
    };
    ShellRegistry &registry = ShellRegistry::shared();
    registry.openMemoWindow = [this, controller] {
        controller().openMemoWindow();
        WindowPlacement::bringUp(m_memoWindow.get());
    };
    // ifEmpty is passed on to the controller unchanged.
    registry.openMemoWindowWithSearchString = [this, controller](const QString &text, bool ifEmpty) {
        controller().openMemoWindowWithSearchString(text, ifEmpty);
        // Left closed when nothing was found and that was asked for.
        if (m_memoWindow && m_memoWindow->isVisible())
            WindowPlacement::bringUp(m_memoWindow.get());
    };
}

void WindowRegistrations::registerScriptUpdater()
{
    ShellRegistry::shared().checkScriptsForUpdate = [this] {
        ScriptUpdates::checkScriptsForUpdate(
            QCoreApplication::applicationVersion(), [this](const QList<ScriptUpdateEntry> &rows) {
                // Each answer replaces the updater: the old window goes first, since it refers to
                // the old controller, then a new controller and window are made.
                m_updaterWindow.reset();
                m_updater = std::make_unique<QVUpdaterController>();
                m_updaterWindow = std::make_unique<UpdaterWindow>(*m_updater);
                m_updater->openUpdaterWindowForScripts(rows);
            });
    };
}

void WindowRegistrations::registerTrafficMonitor()
{
    // The traffic items go into the status menu before the action windowAction returns for
    // "menuPreferences".
    m_traffic = std::make_unique<TrafficShell>(m_menuView.menu(), m_menuView.windowAction(QStringLiteral("menuPreferences")));
    ShellRegistry &registry = ShellRegistry::shared();
    // The registry's integer state is turned into a TrafficSender by number, where the menu item
    // uses menuItem.
    registry.toggleTrafficState = [this](int state) { m_traffic->monitor().toogleTrafficState(TrafficSender::number(state)); };
    registry.openTrafficPanel = [this] { m_traffic->monitor().openTrafficPanel(); };
}

} // namespace quorvel
