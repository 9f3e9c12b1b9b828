#pragma once

#include <memory>

class QMenu;
class QWidget;

namespace quorvel {

class AssistantWindow;
class CallMonitorDisplay;
class PreferencesWindow;
class QVCallerlistWindow;
class QVCallinglistDataSource;
class QVMemoWindow;
class QVNewCallWindow;
class QVUpdaterController;
class UpdaterWindow;
class StatusMenuView;
class TrafficShell;

// Fills the shell registry's window entries with the windows built into the program, so the
// status menu, the dock and the start-up steps can open them. Registered for the object's
// lifetime; the windows are created on first use and live until the object goes.
class WindowRegistrations final
{
public:
    explicit WindowRegistrations(StatusMenuView &menuView);
    ~WindowRegistrations();
    WindowRegistrations(const WindowRegistrations &) = delete;
    WindowRegistrations &operator=(const WindowRegistrations &) = delete;

private:
    void registerPreferenceWindow();
    void registerCallinglistWindow();
    void registerNewCallWindow();
    void registerAssistant();
    void registerCallmonitorWindow();
    void registerScriptUpdater();
    void registerTrafficMonitor();
    void registerMemoWindow();
    QVCallerlistWindow &callinglistWindow();
    // The application menu of a window's menu bar, with the traffic window and its colours:
    // without a tray this menu bar is the way to them.
    QMenu *applicationMenu(QWidget *parent);

    StatusMenuView &m_menuView;
    // Windows whose controllers live as long as the program. They go with this object, while
    // the event loop's thread can still take their views' timers: the memo window's views left
    // to the end of the program met their model's end without it.
    std::unique_ptr<PreferencesWindow> m_preferenceWindow;
    std::unique_ptr<QVNewCallWindow> m_newCallWindow;
    std::unique_ptr<AssistantWindow> m_assistantWindow;
    std::unique_ptr<QVMemoWindow> m_memoWindow;
    std::unique_ptr<QVCallinglistDataSource> m_callinglist;
    std::unique_ptr<QVCallerlistWindow> m_callinglistWindow;
    std::unique_ptr<CallMonitorDisplay> m_callmonitor;
    // The script updater of this start, made only when scripts are offered.
    std::unique_ptr<QVUpdaterController> m_updater;
    std::unique_ptr<UpdaterWindow> m_updaterWindow;
    std::unique_ptr<TrafficShell> m_traffic;
};

} // namespace quorvel
