#pragma once

#include "MenuDockState.h"
#include "QVSessionManager.h"

#include <QObject>
#include <QPointer>
#include <QStringConverter>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

namespace quorvel {

class HostWatch;
class QVPreferences;
class Reachability;
class ShellMenus;
class ShellViews;
class SleepWatcher;
class StreamListener;

// The application's spine: what runs at launch (first or configured start), how the current
// location is activated, how the call monitor is reconnected when its router comes back, and
// what happens at sleep, wake and re-opening. It works only through the menus, the window-system
// views and the reachability seams, so it runs without a display.
//
// Lives on the main thread; its observers hand work posted on other threads over to it.
class AppController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppController)

public:
    static constexpr int wlanStatusIntervalMs = 600 * 1000;

    // Without a listener the program's shared call-monitor client is used.
    AppController(ShellMenus &menus, ShellViews &views, Reachability &reachability,
                  StreamListener *listener = nullptr, QObject *parent = nullptr);
    ~AppController() override;

    // The program's one controller (the last one made and still alive), else nullptr.
    static AppController *sharedInstance();

    // Where sleep and wake are announced; observed from awakeFromNib on. Not owned.
    void setSleepWatcher(SleepWatcher *watcher);
    // Registers the observers: sleep and wake, then the shell's notifications.
    void awakeFromNib();
    // The start sequence: status item and dock icon, then the configured or the first start.
    void applicationDidFinishLaunching();
    // (Re)activates the current location: menus, call monitor, host watch, WLAN state and timer.
    // What must wait for the router (its definitions, its language, whether it is at home) is
    // asked on a thread of its own; the activation goes on on the main thread once that is done,
    // in the same order, and the main thread answers meanwhile. The menus show the chosen
    // location at once, with what the router decides greyed out until it has answered.
    // An activation asked for while one waits supersedes it: the waiting one's questions are
    // cancelled, and nothing of it follows (it would only be done again).
    void activateSettingsAndCallMonitor();
    // An activation is waiting for the router.
    bool isActivating() const { return m_questions != nullptr; }
    // Questions to the router of any activation, superseded ones included, have not ended yet.
    bool routerQuestionsRunning() const;
    void activateCallMonitor();
    // The automatic reconnect of the call monitor when its router can be reached again.
    void checkInternetConnection();
    // From a host watch; only the current watch counts.
    void reachabilityChanged(quorvel::HostWatch *watch);
    void checkWLANStatus();
    void prepareSleep();
    void handleWakeUp();
    // The user asked for the application again (a second launch): the caller list when a
    // location is configured. Always true.
    bool applicationShouldHandleReopen();
    // A menu is about to open; the status menu closes the welcome bubble.
    void menuWillOpen(QObject *menu);
    // The welcome bubble's close button.
    void closeAttachedWindow();
    // The welcome's configure button: bubble closed, preferences window opened and centred.
    void configureQV();

    // Appends text in the encoding to the file at path, creating a missing file. False when the
    // file cannot be opened or the writing fails.
    static bool appendString(const QString &text, const QString &path, QStringConverter::Encoding encoding);

    // How a download of the router's call list is started (by default on a thread of its own).
    using ImportStarter = std::function<void()>;
    void setCallListImportStarter(ImportStarter starter);

    // What the launch chose (after the tray check).
    MenuDockState menuDockState() const { return m_menuDockState; }
    // The watch on the current location's router host, else nullptr.
    HostWatch *hostReach() const { return m_hostReach.get(); }
    const QTimer &wlanTimer() const { return m_wlanTimer; }
    StreamListener &listener() const { return m_listener; }

signals:
    // The launch has put up the status item and the dock icon (as chosen); the start sequence
    // follows, and may wait on the router.
    void presenceShown();
    // An activation has gone through all its steps.
    void activated();

private:
    void configuredStart();
    void firstStart();
    // "ACTIVATESETTINGS": the activation, or for the first location of a first start, the
    // configured start with its calls fetched at once.
    void activateSettings();
    // The menus while the router is asked for the location.
    void showActivationWaiting(const QVPreferences &location);
    // The waiting activation is superseded: its questions are cancelled, and what they learn
    // from then on is neither stored nor followed by the activation's steps.
    void supersedeWaitingActivation();
    // The steps of the activation after the router was asked.
    void finishActivation(bool languageAsked);
    // Runs then now, or once the activations under way are through (the launch's steps after
    // the activation keep their order).
    void whenActivated(std::function<void()> then);
    void watchHost(const QString &host);
    void startCallListImport();
    void startWLANTimer();
    // Runs fn on the main thread: at once when called there, else handed over without waiting.
    void onMainThread(std::function<void()> fn);
    // After the call-monitor feed's state changed: a connected feed means the router answers;
    // without one, a probe of its web port tells whether it answers at all.
    void checkRouterAnswers();

    ShellMenus &m_menus;
    ShellViews &m_views;
    Reachability &m_reachability;
    StreamListener &m_listener;
    QPointer<SleepWatcher> m_sleepWatcher;
    ImportStarter m_importStarter;
    MenuDockState m_menuDockState;
    // A first start that has no location yet.
    bool m_awaitingFirstLocation = false;
    std::unique_ptr<HostWatch> m_hostReach;
    QTimer m_wlanTimer;
    // The probe of checkRouterAnswers while it runs.
    QPointer<QThread> m_routerProbe;
    // One activation's questions to the router.
    struct Questions;
    // Those of the activation waiting for the router, else null.
    std::shared_ptr<Questions> m_questions;
    // The threads of the questions still running, superseded ones included.
    QList<QPointer<QThread>> m_questionThreads;
    // The activation's request of the user, which its jobs on other threads share.
    QVSessionManager::OneUserRequest::Handle m_activationRequest;
    // Run once the activation waiting for the router is through.
    QList<std::function<void()>> m_afterActivation;
};

} // namespace quorvel
