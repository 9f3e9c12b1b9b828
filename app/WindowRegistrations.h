#pragma once

#include <memory>

namespace quorvel {

class CallMonitorDisplay;
class QVCallerlistWindow;
class QVCallinglistDataSource;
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

    StatusMenuView &m_menuView;
    std::unique_ptr<QVCallinglistDataSource> m_callinglist;
    std::unique_ptr<QVCallerlistWindow> m_callinglistWindow;
    std::unique_ptr<CallMonitorDisplay> m_callmonitor;
    // The script updater of this start, made only when scripts are offered.
    std::unique_ptr<QVUpdaterController> m_updater;
    std::unique_ptr<UpdaterWindow> m_updaterWindow;
    std::unique_ptr<TrafficShell> m_traffic;
};

} // namespace quorvel
