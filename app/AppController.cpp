#include "AppController.h"

#include "CallListExport.h"
#include "CallListImport.h"
#include "MainThread.h"
#include "NotificationCenter.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "QVStatusMenu.h"
#include "RVApplicationHelper.h"
#include "RVBoxSystemHelper.h"
#include "RVNetworkHelper.h"
#include "Reachability.h"
#include "RouterAddress.h"
#include "RouterExchange.h"
#include "RouterOutage.h"
#include "ShellMenus.h"
#include "ShellRegistry.h"
#include "ShellViews.h"
#include "SleepWatcher.h"
#include "StreamListener.h"
#include "UserDefaults.h"
#include "UserNotificationCenter.h"
#include "methods.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QMutex>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcShell, "quorvel.shell")

namespace quorvel {

namespace {

AppController *g_sharedInstance = nullptr;

// How long the end waits for cancelled questions: only a name look-up can hold them up.
constexpr int kQuestionsEndMs = 2000;

std::shared_ptr<QVPreferences> currentLocation()
{
    auto location = QVPreferencesManager::sharedManager().currentPreferences();
    return location ? location : QVPreferences::initWithDummy();
}

bool defaultExists(const QString &key)
{
    return UserDefaults::standard().contains(key);
}

// A flag default that is present and on.
bool defaultIsOn(const QString &key)
{
    return defaultExists(key) && UserDefaults::standard().value(key).toBool();
}

template<typename Entry, typename... Args>
void runEntry(const Entry &entry, Args &&...args)
{
    if (entry)
        entry(std::forward<Args>(args)...);
}

} // namespace

AppController::AppController(ShellMenus &menus, ShellViews &views, Reachability &reachability,
                             StreamListener *listener, QObject *parent)
    : QObject(parent)
    , m_menus(menus)
    , m_views(views)
    , m_reachability(reachability)
    , m_listener(listener ? *listener : StreamListener::sharedInstance())
    , m_importStarter([] { CallListImport::loadCSVListDatainBackground(QString()); })
{
    m_wlanTimer.setInterval(wlanStatusIntervalMs);
    connect(&m_wlanTimer, &QTimer::timeout, this, &AppController::checkWLANStatus);
    g_sharedInstance = this;
}

AppController::~AppController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    // A probe ends within its time-out.
    if (m_routerProbe)
        m_routerProbe->wait();
    // Questions still waiting for the router are cancelled, so they end at once; the end of the
    // program does not wait for a silent router.
    supersedeWaitingActivation();
    for (const QPointer<QThread> &thread : std::as_const(m_questionThreads)) {
        if (thread && !thread->wait(QDeadlineTimer(kQuestionsEndMs))) {
            // Still in a look-up that cannot be cancelled; it stores nothing any more.
            qCWarning(lcShell) << "the activation's questions did not end in time; left behind";
            thread->disconnect();
        }
    }
    if (g_sharedInstance == this)
        g_sharedInstance = nullptr;
}

AppController *AppController::sharedInstance()
{
    return g_sharedInstance;
}

void AppController::setCallListImportStarter(ImportStarter starter)
{
    m_importStarter = std::move(starter);
}

void AppController::onMainThread(std::function<void()> fn)
{
    if (isMainThread()) {
        fn();
        return;
    }
    // The controller may be gone by the time the main thread gets to it.
    runOnMainThread([self = QPointer<AppController>(this), fn = std::move(fn)] {
        if (self)
            fn();
    });
}

// Observers

void AppController::setSleepWatcher(SleepWatcher *watcher)
{
    m_sleepWatcher = watcher;
}

void AppController::awakeFromNib()
{
    if (m_sleepWatcher) {
        // The watcher lets the machine sleep once prepareSleep has closed the feed.
        disconnect(m_sleepWatcher, nullptr, this, nullptr);
        connect(m_sleepWatcher, &SleepWatcher::aboutToSleep, this, &AppController::prepareSleep);
        connect(m_sleepWatcher, &SleepWatcher::wokeUp, this, &AppController::handleWakeUp);
    }

    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.removeObserver(this);
    const auto observe = [this, &center](const char *name, std::function<void()> handler) {
        center.addObserver(QString::fromLatin1(name), this,
                           [this, handler = std::move(handler)](QObject *) { onMainThread(handler); });
    };
    // "WLANSTATUS" and "REFRESHLATESTCALLSMENU" come from worker threads (the WLAN read, the
    // import); the others from the main thread. Either way the menus change on the main thread.
    observe("WLANSTATUS", [this] { m_menus.setWLANStatus(); });
    observe("CALLMONITORSTATUS", [this] {
        m_menus.setCallmonitorStatus();
        checkRouterAnswers();
    });
    observe("REFRESHLATESTCALLSMENU", [this] { m_menus.expandLatestCallsMenu(); });
    observe("REFRESHLOCATIONSMENU", [this] { m_menus.expandLocationMenuItems(); });
    observe("ACTIVATESETTINGS", [this] { activateSettings(); });
    observe("UPDATEEXTENSIONMENU", [this] { m_menus.expandExtensionMenu(); });
    // A certificate just trusted: the calls it held back are fetched now, not at the next poll.
    observe("REMOTECERTIFICATECONFIRMED", [this] {
        if (QVPreferencesManager::sharedManager().isConfigured())
            startCallListImport();
    });

    // The traffic item follows its label and graph settings.
    disconnect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, nullptr);
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString &key) {
        // A removed setting (the first start clears them all) asks for no layout: switching the
        // item on would write the settings straight back.
        if ((key == QLatin1String("showTrafficMonitorMenuLabel") || key == QLatin1String("showTrafficMonitorMenuGraph"))
            && UserDefaults::standard().contains(key))
            onMainThread([] { runEntry(ShellRegistry::shared().toggleTrafficState, 1); });
    });
}

// Launch

void AppController::applicationDidFinishLaunching()
{
    m_hostReach.reset();

    m_menuDockState = MenuDockState::fromDefaults().forTray(m_views.isTrayAvailable());
    if (m_menuDockState.statusItem)
        QVStatusMenu::sharedInstance().alloc_status_item(m_views.statusMenu());
    // Without the dock icon the views keep the launcher badge hidden.
    m_views.setShowDockIcon(m_menuDockState.dockIcon);
    // Call notifications an earlier run left on screen are out of date. Cleared before anything
    // of this run is told: a notice still waiting to be sent would go with them.
    if (UserNotificationCenter &notifications = UserNotificationCenter::defaultCenter(); notifications.isAvailable())
        notifications.removeAllDeliveredNotifications();
    emit presenceShown();

    // Settings that are there but cannot be read (a folder of another user) are no first start:
    // nothing is set up anew over them, and the report says why nothing starts.
    if (!UserDefaults::standard().readError().isEmpty()) {
        qCWarning(lcShell) << "the settings cannot be read; nothing is started";
        return;
    }
    // A store not left in good order by the last run is read through before its first use; that
    // runs beside the locations' loading and the login instead of after them.
    if (defaultExists(QStringLiteral("Locations")))
        QVCallinglist::openSharedInstanceInBackground();
    QVPreferencesManager::sharedManager();
    if (defaultExists(QStringLiteral("Locations")))
        configuredStart();
    else
        firstStart();

    whenActivated([this] {
        m_menus.expandLatestCallsMenu();
        runEntry(ShellRegistry::shared().checkScriptsForUpdate);
        CallListExport::exportCurrentCallsForiPhone({});

        if (defaultExists(QStringLiteral("Locations"))) {
            const QVariant showList = UserDefaults::standard().value(QStringLiteral("showCallinglistOnStart"));
            // With nothing in a tray the caller list is the program's face: hidden, nothing would
            // show that Quorvel runs.
            if (!showList.isValid() || showList.toInt() == 1 || !m_menuDockState.statusItem)
                runEntry(ShellRegistry::shared().openCallinglistWindow);
        }
    });
}

void AppController::configuredStart()
{
    activateSettingsAndCallMonitor();
    whenActivated([] {
        runEntry(ShellRegistry::shared().registerHotKeyAtStart);
        if (!defaultExists(QStringLiteral("autoUpdateReverseSearch"))) {
            UserDefaults::standard().setValue(QStringLiteral("autoUpdateReverseSearch"), true);
            UserDefaults::standard().synchronize();
        }
        runEntry(ShellRegistry::shared().updateReverseSearchInBackground);
        if (defaultIsOn(QStringLiteral("showTrafficMonitorInMenu")))
            runEntry(ShellRegistry::shared().toggleTrafficState, 1);
        if (defaultIsOn(QStringLiteral("showTrafficMonitorWindow")))
            runEntry(ShellRegistry::shared().openTrafficPanel);
    });
}

void AppController::activateSettings()
{
    if (!m_awaitingFirstLocation || !QVPreferencesManager::sharedManager().isConfigured()) {
        activateSettingsAndCallMonitor();
        return;
    }
    // The first location of a first start, saved by the assistant or the preferences: it starts
    // as it would at the next launch, and its calls are fetched now rather than at that launch.
    qCInfo(lcShell) << "the first location is set up; starting it";
    m_awaitingFirstLocation = false;
    configuredStart();
    whenActivated([this] {
        if (!currentLocation()->listAtStartup()) {
            startCallListImport();
            NotificationCenter::defaultCenter().post(QStringLiteral("UPDATEABFAXLIST"), this);
        }
        m_menus.expandLatestCallsMenu();
        // Without a tray there is no menu to start from: the calls come up at once, as at each
        // later start.
        if (!m_menuDockState.statusItem)
            runEntry(ShellRegistry::shared().openCallinglistWindow);
    });
}

void AppController::firstStart()
{
    m_awaitingFirstLocation = true;
    methods::loadPreferences();
    m_views.bringToFront();
    methods::resetUserDefaults();
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(QStringLiteral("OutgoingCalls"), QVariantList());
    defaults.setValue(QStringLiteral("monitorAlwaysOnTop"), true);
    defaults.setValue(QStringLiteral("monitorOpenExternCalls"), true);
    methods::setDefaultsForNumber(3, QStringLiteral("SelCLGrp"));
    defaults.synchronize();

    runEntry(ShellRegistry::shared().openAssistant, true);
    // The welcome points at the icon in the tray; without one there is nothing to point at, and
    // the start-up notice says how Quorvel runs instead.
    if (m_menuDockState.statusItem)
        m_views.showWelcomeBubble(QVStatusMenu::sharedInstance().statusFrame());
    m_views.bringToFront();
}

// Activation

namespace {

// Whether the activation asks if the computer is in the location's home network (automatic
// remote access), which decides whether remote access is used.
bool asksWhetherAtHome(const QVPreferences &location)
{
    return location.autoRemoteAccess() && !location.remoteHostName().isEmpty() && !location.remoteUserName().isEmpty();
}

// Whether the activation's router steps would ask anything of the network: whether the computer
// is at home, the router's definitions, its language.
bool activationAsksNetwork(const QVPreferences &location)
{
    return asksWhetherAtHome(location) || !location.hasConfigDefinition() || location.boxLanguage().isEmpty();
}

} // namespace

// What the activation asks of the router, on a thread of its own. What it learns goes into the
// location only while the activation still counts: once superseded, its exchanges end at once
// with no answer and nothing more is written.
struct AppController::Questions
{
    RouterExchange::CancelFlag cancel = RouterExchange::newCancelFlag();
    QVSessionManager::OneUserRequest::Handle request;
    QMutex mutex;
    bool superseded = false;

    void store(const std::function<void()> &write)
    {
        const QMutexLocker lock(&mutex);
        if (!superseded)
            write();
    }
    void supersede()
    {
        {
            // Once this returns, no write of these questions runs or is still to come.
            const QMutexLocker lock(&mutex);
            superseded = true;
        }
        RouterExchange::cancel(cancel);
    }
};

void AppController::activateSettingsAndCallMonitor()
{
    supersedeWaitingActivation();
    // The activation is one request of the user, its jobs on other threads with it: a login
    // that fails in it is tried once, and told once.
    const QVSessionManager::OneUserRequest request;
    m_activationRequest = QVSessionManager::OneUserRequest::current();
    methods::loadPreferences();
    QVPreferencesManager::sharedManager().activateCurrentLocation();
    const auto location = QVPreferencesManager::sharedManager().currentPreferences();
    // Until this activation's own read answers, the router's WLAN is unknown: a read that ends
    // before it (one asked before, of the location before) keeps the switch greyed instead of
    // showing what the router once said.
    if (location)
        location->setWLANStatus(RVBoxSystemHelper::StatusUnknown);
    if (!location || !activationAsksNetwork(*location)) {
        RVApplicationHelper::startServicesOnLaunch(true);
        finishActivation(false);
        return;
    }
    showActivationWaiting(*location);
    // The router's language is asked with the rest, before the steps that follow; nothing in
    // them depends on it.
    auto questions = std::make_shared<Questions>();
    questions->request = m_activationRequest;
    QThread *thread = QThread::create([location, questions] {
        const RouterExchange::CancelScope cancelScope(questions->cancel);
        const QVSessionManager::OneUserRequest part(questions->request);
        const auto store = [&questions](const std::function<void()> &write) { questions->store(write); };
        RVBoxSystemHelper::checkNetworkEnvironmentForConfiguration(location, store);
        RVBoxSystemHelper::setboxLanguageUsePreferences(location, store);
    });
    thread->setObjectName(QStringLiteral("activation"));
    m_questions = questions;
    m_questionThreads.removeAll(QPointer<QThread>());
    m_questionThreads.append(thread);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, questions] {
        // Superseded questions end here, and with them their activation.
        if (questions != m_questions)
            return;
        m_questions.reset();
        finishActivation(true);
    });
    thread->start();
}

bool AppController::routerQuestionsRunning() const
{
    return std::any_of(m_questionThreads.cbegin(), m_questionThreads.cend(),
                       [](const QPointer<QThread> &thread) { return !thread.isNull(); });
}

void AppController::showActivationWaiting(const QVPreferences &location)
{
    // The chosen location is ticked and its extensions listed at once. Whether remote access is
    // used is for the home-network test to say, and the WLAN state for the router: both switches
    // stay greyed out until then rather than showing those of the location before.
    m_menus.setRemoteItems(!asksWhetherAtHome(location) && !location.remoteHostName().isEmpty(), location.remoteAccess());
    m_menus.setWLANItems(false, false);
    m_menus.expandLocationMenuItems();
    m_menus.expandExtensionMenu();
}

void AppController::supersedeWaitingActivation()
{
    if (const auto questions = std::exchange(m_questions, {}))
        questions->supersede();
    m_activationRequest.reset();
}

void AppController::finishActivation(bool languageAsked)
{
    // The jobs started from here on are part of the activation's request.
    const QVSessionManager::OneUserRequest request(std::exchange(m_activationRequest, {}));
    m_menus.setRemoteItems(!currentLocation()->remoteHostName().isEmpty(), currentLocation()->remoteAccess());
    // Until the router's answer arrives as "WLANSTATUS".
    m_menus.setWLANItems(false, false);
    m_menus.expandLocationMenuItems();
    m_menus.expandExtensionMenu();

    QVCallinglist::refreshCallsCounter();
    NotificationCenter::defaultCenter().post(QStringLiteral("UPDATEABFAXLISTCLEAN"), this);
    activateCallMonitor();

    const auto location = currentLocation();
    watchHost(RouterExchange::hostOf(location->remoteAccess() ? location->remoteHostName() : location->hostName()));
    if (!languageAsked)
        RVBoxSystemHelper::setboxLanguageUsePreferences(QVPreferencesManager::sharedManager().currentPreferences());
    checkWLANStatus();

    if (currentLocation()->listAtStartup()) {
        startCallListImport();
        NotificationCenter::defaultCenter().post(QStringLiteral("UPDATEABFAXLIST"), this);
    }

    m_wlanTimer.stop();
    if (!currentLocation()->hostName().isEmpty())
        startWLANTimer();
    emit activated();
    for (const auto &then : std::exchange(m_afterActivation, {}))
        then();
}

void AppController::whenActivated(std::function<void()> then)
{
    if (m_questions)
        m_afterActivation.append(std::move(then));
    else
        then();
}

void AppController::activateCallMonitor()
{
    const auto location = currentLocation();
    // The feed listens on its own port of the router; a web port in the host setting is not its.
    if (location->useCallmonitor())
        m_listener.connect(RouterExchange::hostOf(location->hostName()));
    if (location->listAfterCall())
        startCallListImport();
}

void AppController::watchHost(const QString &host)
{
    if (m_hostReach) {
        m_hostReach->stop();
        m_hostReach.reset();
    }
    // Nothing to watch without a name; the reconnect would not act anyway.
    if (host.isEmpty())
        return;
    m_hostReach = m_reachability.watchHost(host);
    if (!m_hostReach)
        return;
    connect(m_hostReach.get(), &HostWatch::reachabilityChanged, this, &AppController::reachabilityChanged);
    m_hostReach->start();
}

void AppController::startCallListImport()
{
    if (m_importStarter)
        m_importStarter();
}

void AppController::startWLANTimer()
{
    // One timer object: starting it again replaces the running one.
    m_wlanTimer.start(wlanStatusIntervalMs);
}

// Reconnect and WLAN state

void AppController::checkInternetConnection()
{
    if (!defaultExists(QStringLiteral("CurrentLocation")))
        return;
    const auto location = currentLocation();
    if (!location->useCallmonitor() || m_listener.isConnected())
        return;
    // The feed is always at the local host name, even while the watch follows the remote one.
    const QString host = RouterExchange::hostOf(location->hostName());
    if (host.isEmpty() || !m_reachability.isReachableWithoutConnection(host))
        return;
    qCInfo(lcShell) << "router reachable again; reconnecting the call monitor";
    m_listener.connect(host);
    startCallListImport();
    NotificationCenter::defaultCenter().post(QStringLiteral("UPDATEABFAXLIST"), this);
}

void AppController::checkRouterAnswers()
{
    if (!QVPreferencesManager::sharedManager().isConfigured())
        return;
    const auto location = currentLocation();
    const QString profile = location->activeProfile();
    if (m_listener.isConnected()) {
        const bool wasSilent = RouterOutage::isSilent(profile);
        RouterOutage::routerAnswered(profile);
        // The calls of the outage are fetched now, as its notification said.
        if (wasSilent)
            startCallListImport();
        return;
    }
    const QString host = location->remoteAccess() ? location->remoteHostName() : location->hostName();
    if (!location->useCallmonitor() || host.isEmpty() || m_routerProbe)
        return;
    // The feed is gone or did not come up: the router may be away, or only its feed switched off.
    const QString router = location->locationName().isEmpty() ? location->hostName() : location->locationName();
    const quint16 port = location->remoteAccess() ? quint16(location->remotesslPort()) : RouterAddress::webPort(host);
    QThread *probe = QThread::create([this, host = RouterExchange::hostOf(host), port, profile, router] {
        const bool answers = RVNetworkHelper::probePort(port, host);
        // Told on the main thread, and only while the feed is still away: a feed that came back
        // meanwhile has already said that the router answers.
        QMetaObject::invokeMethod(this, [this, answers, profile, router] {
            if (m_listener.isConnected())
                return;
            if (answers)
                RouterOutage::routerAnswered(profile);
            else
                RouterOutage::routerSilent(profile, router);
        }, Qt::QueuedConnection);
    });
    m_routerProbe = probe;
    connect(probe, &QThread::finished, probe, &QObject::deleteLater);
    probe->start();
}

void AppController::reachabilityChanged(HostWatch *watch)
{
    // An earlier watch may still report once; only the current location's counts.
    if (!watch || watch != m_hostReach.get())
        return;
    checkInternetConnection();
}

void AppController::checkWLANStatus()
{
    if (defaultExists(QStringLiteral("CurrentLocation")) && !currentLocation()->hostName().isEmpty())
        methods::getWLANStatusInBackground();
}

// Sleep and wake

void AppController::prepareSleep()
{
    m_wlanTimer.stop();
    if (m_listener.isConnected())
        m_listener.disconnect();
}

void AppController::handleWakeUp()
{
    checkInternetConnection();
    m_wlanTimer.stop();
    startWLANTimer();
}

// Re-open, menus and the welcome bubble

bool AppController::applicationShouldHandleReopen()
{
    if (QVPreferencesManager::sharedManager().isConfigured())
        runEntry(ShellRegistry::shared().openCallinglistWindow);
    return true;
}

void AppController::menuWillOpen(QObject *menu)
{
    if (m_views.isWelcomeBubbleShown() && menu && menu == m_views.statusMenu())
        m_views.closeWelcomeBubble();
}

void AppController::closeAttachedWindow()
{
    if (m_views.isWelcomeBubbleShown())
        m_views.closeWelcomeBubble();
}

void AppController::configureQV()
{
    closeAttachedWindow();
    runEntry(ShellRegistry::shared().openPreferenceWindow);
    runEntry(ShellRegistry::shared().centerPreferenceWindow);
}

} // namespace quorvel
