/*
 * Qt Test cases for AppController's start, activation, reconnect, sleep and notification paths.
 * initTestCase starts a router simulator with a call-monitor feed once for the whole run. init()
 * then builds fresh recording doubles, a real StreamListener and a new controller for each case.
 * Each case stores a location pointing at the simulator, drives the controller, and checks the
 * journal of calls, the running timers, the host watch, the listener and the simulator's request
 * log. Process-wide hooks are installed and then restored, so no case leaks into the next:
 * keyring, alert presenter, time-outs, ports and the WLAN status check.
 */
#include "AppController.h"
#include "CallListImport.h"
#include "CallMonitorFeed.h"
#include "FakeBox.h"
#include "Keyring.h"
#include "LateBoundServices.h"
#include "LocalizedStrings.h"
#include "MemoryKeyring.h"
#include "NotificationCenter.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "QVStatusMenu.h"
#include "RVApplicationHelper.h"
#include "RVBoxConnectionHelper.h"
#include "RVBoxSystemHelper.h"
#include "RecordingPresenter.h"
#include "RouterExchange.h"
#include "RouterOutage.h"
#include "RouterPorts.h"
#include "ShellDoubles.h"
#include "ShellMenuModel.h"
#include "SleepWatcher.h"
#include "StandInLogind.h"
#include "StreamListener.h"
#include "Timeouts.h"
#include "UserDefaults.h"
#include "UserNotificationCenter.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <thread>

using namespace quorvel;
using namespace quorvel::testing;
using quorvel::fakebox::CallMonitorFeed;
using quorvel::fakebox::FakeBox;

namespace {
// This process's own loopback address: the router's fixed ports (web 80, feed 1012) are free there.
const QString kAddress = FakeBox::processLoopbackAddress(13).toString();
// Written as the location's uid and as CurrentLocation, so the controller finds the location
// storeLocation made current.
const QString kUid = QStringLiteral("SHELL-LOCATION");
// WLAN reads started; tests that need the router's answer put the real read back. A read runs on
// a thread of its own and may come after its case has ended: only those the running case asked
// for count.
std::atomic<int> g_wlanReads{0};
// Bumped once per case in init(). Each case's WLAN hook keeps its own number and counts only while
// it still matches, so a late read from an earlier case adds nothing.
std::atomic<int> g_case{0};

// Desktop notifications kept instead of shown.
class KeptNotices final : public UserNotificationCenter
{
public:
    // Becomes the default notification center while it lives and clears that on destruction, so
    // only one instance can be alive in a scope.
    KeptNotices() { setDefaultCenter(this); }
    ~KeptNotices() override { setDefaultCenter(nullptr); }
    bool isAvailable() const override { return true; }
    quint64 deliverNotification(const UserNotification &notification) override
    {
        titles.append(notification.title);
        // The id is the 1-based position of the title: the first notification gets 1, the second
        // 2.
        return quint64(titles.size());
    }
    void removeDeliveredNotification(quint64) override {}
    void removeAllDeliveredNotifications() override {}
    QStringList titles;
};

QString key(const char *text)
{
    // Latin-1 conversion of a literal. It is used for every defaults key and journal name in the
    // cases.
    return QString::fromLatin1(text);
}

// The router's login and command time-outs, for one case.
class RouterTimeouts
{
public:
    // Saves both current time-outs, then sets both to ms. The destructor writes the saved values
    // back, so a case's shorter or longer limit ends with its scope.
    explicit RouterTimeouts(int ms)
        : m_command(Timeouts::routerCommandMs.load())
        , m_login(Timeouts::routerLoginMs.load())
    {
        Timeouts::routerCommandMs = ms;
        Timeouts::routerLoginMs = ms;
    }
    ~RouterTimeouts()
    {
        Timeouts::routerCommandMs = m_command;
        Timeouts::routerLoginMs = m_login;
    }
    RouterTimeouts(const RouterTimeouts &) = delete;
    RouterTimeouts &operator=(const RouterTimeouts &) = delete;

private:
    int m_command;
    int m_login;
};
} // namespace

// The start, activation, reconnect and sleep sequences with recording menus, views and
// reachability, a real defaults file, and the router simulator behind the location.
class TestAppController : public QObject
{
    Q_OBJECT

private:
    // Installed as the shared keyring in initTestCase. As a member it outlives every case that
    // reads passwords.
    MemoryKeyring m_keyring;
    RecordingPresenter m_alerts;
    std::unique_ptr<FakeBox> m_box;
    // Owned by m_box after addService. The raw pointer is kept for the feed's port and its client
    // count.
    CallMonitorFeed *m_feed = nullptr;
    // The location's host name: the simulator's address, with its web port when it is not 80.
    QString m_host;

    Journal m_journal;
    std::unique_ptr<RecordingMenus> m_menus;
    std::unique_ptr<RecordingViews> m_views;
    std::unique_ptr<RecordingReachability> m_reachability;
    std::unique_ptr<RecordingRegistry> m_registry;
    std::unique_ptr<StreamListener> m_listener;
    std::unique_ptr<AppController> m_controller;
    std::unique_ptr<QObject> m_observer;
    int m_imports = 0;
    int m_abFaxUpdates = 0;
    int m_abFaxCleans = 0;

    // The standard defaults file, which init() empties before each case.
    UserDefaults &defaults() { return UserDefaults::standard(); }

    // A stored location pointing at the simulator, made current in the defaults.
    std::shared_ptr<QVPreferences> storeLocation(const std::function<void(QVPreferences &)> &configure = {})
    {
        // Profile 1 with the simulator's first user and password. configure runs before save, so a
        // case can change any stored field.
        auto location = QVPreferences::initWithProfileID(1);
        location->setUid(kUid);
        location->setLocationName(QStringLiteral("Home"));
        location->setHostName(m_host);
        location->setUserName(m_box->config().users.first().name);
        location->setPassWord(m_box->config().users.first().password);
        location->setUseLUA(true);
        location->setUseCallmonitor(true);
        location->setListAtStartup(false);
        location->setListAfterCall(false);
        location->setBoxLanguage(QStringLiteral("de"));
        if (configure)
            configure(*location);
        // A failed save returns null, and callers wrap the call in QVERIFY.
        if (!location->save())
            return nullptr;
        // The import switches are application-wide: a location loads them from there.
        defaults().setValue(key("ListAtStartup"), location->listAtStartup());
        defaults().setValue(key("ListAferCall"), location->listAfterCall());
        // Paths that read the defaults instead of the manager pick the same location through
        // CurrentLocation.
        defaults().setValue(key("CurrentLocation"), kUid);
        QVPreferencesManager::sharedManager().setLocations({location});
        QVPreferencesManager::sharedManager().setCurrentPreferences(location);
        return location;
    }

    std::shared_ptr<QVPreferences> current() const
    {
        return QVPreferencesManager::sharedManager().currentPreferences();
    }

    // True only when the simulator got port 80 and the feed got the listener's fixed router port.
    // Otherwise the cases that need a real feed connection skip.
    bool feedReady() const { return m_box->ports().http == 80 && m_feed->port() == StreamListener::routerPort; }

    // The timers of the controller that run now.
    int runningTimers() const
    {
        // Counts the active QTimer children, then adds the WLAN timer only when it is not itself a
        // child, so it is never counted twice.
        int running = 0;
        for (const QTimer *timer : m_controller->findChildren<QTimer *>())
            running += timer->isActive() ? 1 : 0;
        running += m_controller->wlanTimer().isActive() && m_controller->wlanTimer().parent() != m_controller.get();
        return running;
    }

    // The activation's questions to the router are answered on a thread of their own; its
    // steps after them follow on the main thread.
    bool activated() const
    {
        // Polls with events running until the activation ends, up to the hang limit. False means
        // it never ended.
        return QTest::qWaitFor([this] { return !m_controller->isActivating(); }, quorvel::test::hangMs);
    }

    int loginPagesAsked() const
    {
        // Each logged request whose path mentions login_sid counts as one read of the login page.
        int pages = 0;
        for (const fakebox::LoggedRequest &request : m_box->requests())
            pages += request.path.contains(QLatin1String("login_sid")) ? 1 : 0;
        return pages;
    }

    static QElapsedTimer startedTimer()
    {
        // A timer already started, returned by value, so a const local can measure one step.
        QElapsedTimer timer;
        timer.start();
        return timer;
    }

    void connectListener()
    {
        // Waits for both sides, the listener connected and the feed counting one client, so later
        // checks see a settled connection.
        m_listener->connect(kAddress);
        QTRY_VERIFY(m_listener->isConnected());
        QTRY_COMPARE(m_feed->clientCount(), 1);
    }

private slots:
    void initTestCase()
    {
        // The sleep watcher's system bus is the test's private bus, where a stand-in logind lives.
        QVERIFY2(quorvel::test::StandInLogind::useSessionBusAsSystemBus(), "needs a private bus");
        // English strings, so titles such as "Home does not answer" can be compared literally.
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        Keyring::setShared(&m_keyring);
        RVApplicationHelper::setAlertPresenter(&m_alerts);
        // A short retry gap, so reconnects inside a case happen well within the QTRY polling time.
        Timeouts::callMonitorRetryMs = 20;

        m_box = std::make_unique<FakeBox>();
        auto feed = std::make_unique<CallMonitorFeed>();
        m_feed = feed.get();
        QVERIFY(m_box->addService(std::move(feed)));
        // Every port is free except web and feed, which are asked for at the router's fixed
        // values. m_host below allows for the web port not being 80.
        fakebox::FakeBoxPorts ports = fakebox::FakeBoxPorts::any();
        ports.http = 80;
        ports.callMonitor = StreamListener::routerPort;
        QVERIFY2(m_box->start(kAddress, ports), qPrintable(m_box->errorString()));
        // The TR-064 port is whatever the simulator got. cleanupTestCase restores the defaults.
        RouterPorts::tr064 = m_box->ports().tr064;
        m_host = m_box->ports().http == 80 ? kAddress : kAddress + QLatin1Char(':') + QString::number(m_box->ports().http);
    }

    void cleanupTestCase()
    {
        // Stops the simulator before the global hooks go, then clears the presenter and keyring,
        // which point at members of this object.
        m_box->stop();
        RouterPorts::restoreDefaults();
        RVApplicationHelper::setAlertPresenter(nullptr);
        Keyring::setShared(nullptr);
    }

    void init()
    {
        // Resets what outlives a case: the outage record, the WLAN counter and the defaults. After
        // that it builds new doubles and a new controller.
        RouterOutage::reset();
        g_wlanReads = 0;
        // ++g_case runs once, here. The lambda keeps that number for the whole case.
        LateBoundServices::setWLANStatusCheck([asker = ++g_case] {
            if (asker == g_case.load())
                ++g_wlanReads;
        });
        defaults().resetDomain();
        m_journal.clear();
        m_imports = m_abFaxUpdates = m_abFaxCleans = 0;
        m_menus = std::make_unique<RecordingMenus>(m_journal);
        m_views = std::make_unique<RecordingViews>(m_journal);
        m_reachability = std::make_unique<RecordingReachability>();
        m_registry = std::make_unique<RecordingRegistry>(m_journal);
        m_listener = std::make_unique<StreamListener>();
        // The listener connects to the feed's actual port, which may differ from the router's
        // fixed one.
        m_listener->setPort(m_feed->port());
        m_controller = std::make_unique<AppController>(*m_menus, *m_views, *m_reachability, m_listener.get());
        // By default an import is only counted, and no call list is downloaded.
        // startWithAnUnreadableLoginPageAsksOnce replaces this starter.
        m_controller->setCallListImportStarter([this] { ++m_imports; });
        m_controller->awakeFromNib();
        m_observer = std::make_unique<QObject>();
        // Both observers are tied to m_observer, which cleanup() destroys first, so no counter
        // lambda fires after the case.
        NotificationCenter::defaultCenter().addObserver(key("UPDATEABFAXLIST"), m_observer.get(),
                                                        [this](QObject *) { ++m_abFaxUpdates; });
        NotificationCenter::defaultCenter().addObserver(key("UPDATEABFAXLISTCLEAN"), m_observer.get(),
                                                        [this](QObject *) { ++m_abFaxCleans; });
    }

    void cleanup()
    {
        // Order matters. Observers and the controller go before the listener. The wait for the
        // feed to see the disconnect lets the next case start with zero clients. The doubles the
        // controller referenced go only after the controller.
        m_observer.reset();
        m_controller.reset();
        m_listener.reset();
        QTRY_COMPARE(m_feed->clientCount(), 0);
        m_registry.reset();
        m_reachability.reset();
        m_views.reset();
        m_menus.reset();
        // The status-menu singleton keeps its item and frame provider across cases, so both are
        // released here.
        QVStatusMenu::sharedInstance().release_status_item();
        QVStatusMenu::sharedInstance().setFrameProvider({});
        QVPreferencesManager::sharedManager().setLocations({});
        QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
        LateBoundServices::setWLANStatusCheck({});
    }

    // Start orders

    void firstStartClearsTheDefaultsAndWelcomes()
    {
        // Values a first start must not keep: the check below expects exactly four keys on disk.
        defaults().setValue(key("someEarlierSetting"), QStringLiteral("kept?"));
        defaults().setValue(key("showCallinglistOnStart"), 1);
        defaults().setValue(key("SelCLGrp"), 7);
        // Traffic settings of an earlier installation.
        defaults().setValue(key("showTrafficMonitorInMenu"), true);
        defaults().setValue(key("showTrafficMonitorMenuLabel"), true);
        defaults().setValue(key("showTrafficMonitorMenuGraph"), false);
        m_journal.clear();
        // A fixed tray frame, so the bubble's position can be compared exactly.
        QVStatusMenu::sharedInstance().setFrameProvider([] { return QRect(300, 0, 25, 22); });

        m_controller->applicationDidFinishLaunching();
        QVERIFY(activated());

        // The file on disk holds exactly the four first-start defaults.
        UserDefaults onDisk(UserDefaults::standardPath());
        // The earlier SelCLGrp of 7 becomes 3, and the traffic keys are gone.
        QVariantMap expected{{key("OutgoingCalls"), QVariantList()},
                             {key("monitorAlwaysOnTop"), true},
                             {key("monitorOpenExternCalls"), true},
                             {key("SelCLGrp"), 3}};
        QCOMPARE(onDisk.dictionaryRepresentation(), expected);

        // inOrder allows other calls in between. The joined journal is the failure message.
        QVERIFY2(m_journal.inOrder({key("bringToFront"), key("openAssistant(1)"), key("showWelcomeBubble"),
                                    key("expandLatestCallsMenu"), key("checkScriptsForUpdate")}),
                 qPrintable(m_journal.calls.join(u' ')));
        QVERIFY(m_views->bubbleShown);
        QCOMPARE(m_views->bubbleFrame, QRect(300, 0, 25, 22));
        QVERIFY(QVStatusMenu::sharedInstance().isInStatusBar());
        // No activation, no hot keys, no caller list.
        for (const char *absent : {"setWLANItems(0,0)", "expandLocationMenuItems", "registerHotKeyAtStart",
                                   "updateReverseSearch", "openCallinglistWindow", "toggleTrafficState(1)"})
            QVERIFY2(!m_journal.has(key(absent)), absent);
        QCOMPARE(m_imports, 0);
        // No location exists, so the controller has no host watch, WLAN timer or feed connection.
        QVERIFY(!m_controller->hostReach());
        QVERIFY(!m_controller->wlanTimer().isActive());
        QCOMPARE(m_feed->clientCount(), 0);
    }

    // The assistant (or the preferences) saves the first location and asks for its activation:
    // it starts as at a configured start, and its calls are fetched without waiting for a Refresh.
    void firstLocationStartsAtOnce()
    {
        // A first start with no location, so the activation below is the one a first save
        // triggers.
        m_controller->applicationDidFinishLaunching();
        QVERIFY(activated());
        m_journal.clear();
        QVERIFY(storeLocation());
        // The start-up import is off, so the single import expected below comes from the first
        // activation itself.
        QVERIFY(!current()->listAtStartup());

        NotificationCenter::defaultCenter().post(key("ACTIVATESETTINGS"));
        QVERIFY(activated());
        QVERIFY2(m_journal.inOrder({key("expandLocationMenuItems"), key("expandExtensionMenu"),
                                    key("registerHotKeyAtStart"), key("updateReverseSearch"),
                                    key("expandLatestCallsMenu")}),
                 qPrintable(m_journal.calls.join(u' ')));
        QCOMPARE(m_imports, 1);
        QVERIFY(m_controller->hostReach());
        QVERIFY(m_controller->wlanTimer().isActive());
        // Checked only where the feed listens on the router's fixed port.
        if (feedReady())
            QTRY_COMPARE(m_feed->clientCount(), 1);

        // Later saves only re-activate, as in any session.
        m_journal.clear();
        NotificationCenter::defaultCenter().post(key("ACTIVATESETTINGS"));
        QVERIFY(m_journal.has(key("expandLocationMenuItems")));
        QVERIFY(!m_journal.has(key("registerHotKeyAtStart")));
        // Still 1: the first location's immediate import does not repeat.
        QCOMPARE(m_imports, 1);
    }

    void firstStartDockOnlyKeepsOutOfTheTray()
    {
        // State 1 shows the dock icon without a status item, as the rows of
        // launchWithoutTrayIsDockOnly show.
        defaults().setValue(key("MENU_DOCK_STATE"), 1);
        QVStatusMenu::sharedInstance().setFrameProvider([] { return QRect(300, 0, 25, 22); });

        m_controller->applicationDidFinishLaunching();
        QVERIFY(activated());

        // Nothing points at a tray the program does not use.
        QVERIFY(!m_views->bubbleShown);
        QVERIFY(!m_journal.has(key("showWelcomeBubble")));
        QVERIFY(!QVStatusMenu::sharedInstance().isInStatusBar());
        QVERIFY(m_views->dockIconShown);
    }

    // Without a tray the caller list is what the user sees of the program: it opens once the first
    // location is saved, and at every start, whatever "showCallinglistOnStart" says.
    void withoutTrayTheCallerListOpens_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QVariant>("menuDock");
        QTest::addColumn<bool>("opens");
        // Without a tray the list always opens. With a tray only state 1, taskbar only, opens it.
        QTest::newRow("no tray") << false << QVariant() << true;
        QTest::newRow("no tray, tray chosen") << false << QVariant(0) << true;
        QTest::newRow("tray, taskbar only") << true << QVariant(1) << true;
        QTest::newRow("tray") << true << QVariant() << false;
        QTest::newRow("tray and taskbar") << true << QVariant(2) << false;
    }

    void withoutTrayTheCallerListOpens()
    {
        QFETCH(bool, tray);
        QFETCH(QVariant, menuDock);
        QFETCH(bool, opens);
        m_views->trayAvailable = tray;
        defaults().setValue(key("MENU_DOCK_STATE"), menuDock);

        m_controller->applicationDidFinishLaunching();
        QVERIFY(activated());
        // The bubble shows exactly when the list will not open on the first save.
        QCOMPARE(m_views->bubbleShown, !opens);
        QVERIFY(!m_journal.has(key("openCallinglistWindow")));

        // The assistant saves the first location.
        QVERIFY(storeLocation([](QVPreferences &location) { location.setUseCallmonitor(false); }));
        m_journal.clear();
        NotificationCenter::defaultCenter().post(key("ACTIVATESETTINGS"));
        QVERIFY(activated());
        QCOMPARE(m_journal.has(key("openCallinglistWindow")), opens);

        // A later start, with the caller list switched off for starts.
        defaults().setValue(key("MENU_DOCK_STATE"), menuDock);
        // Even with showCallinglistOnStart 0, the rows that open the list still open it at this
        // start.
        defaults().setValue(key("showCallinglistOnStart"), 0);
        m_journal.clear();
        m_controller->applicationDidFinishLaunching();
        QVERIFY(activated());
        QCOMPARE(m_journal.has(key("openCallinglistWindow")), opens);
    }

    void configuredStart_data()
    {
        QTest::addColumn<QVariant>("showList");
        QTest::addColumn<bool>("opensList");
        QTest::addColumn<QVariant>("autoUpdate");
        QTest::addColumn<bool>("autoUpdateAfter");
        QTest::addColumn<bool>("traffic");

        const QVariant absent;
        // Only an absent value or 1 opens the list; 0, 2 and a text do not.
        // autoUpdateReverseSearch ends true unless it was stored false. The traffic row adds the
        // two traffic steps.
        QTest::newRow("list setting absent") << absent << true << absent << true << false;
        QTest::newRow("list 1") << QVariant(1) << true << QVariant(false) << false << false;
        QTest::newRow("list 0") << QVariant(0) << false << QVariant(true) << true << true;
        QTest::newRow("list 2") << QVariant(2) << false << absent << true << false;
        QTest::newRow("list text") << QVariant(QStringLiteral("yes")) << false << absent << true << false;
    }

    void configuredStart()
    {
        QFETCH(QVariant, showList);
        QFETCH(bool, opensList);
        QFETCH(QVariant, autoUpdate);
        QFETCH(bool, autoUpdateAfter);
        QFETCH(bool, traffic);
        QVERIFY(storeLocation([](QVPreferences &location) { location.setUseCallmonitor(false); }));
        defaults().setValue(key("showCallinglistOnStart"), showList);
        defaults().setValue(key("autoUpdateReverseSearch"), autoUpdate);
        if (traffic) {
            defaults().setValue(key("showTrafficMonitorInMenu"), true);
            defaults().setValue(key("showTrafficMonitorWindow"), true);
        }

        m_controller->applicationDidFinishLaunching();
        QVERIFY(activated());

        // setWLANItems(0,0) comes first: WLAN stays greyed until the router answers.
        QStringList order{key("setWLANItems(0,0)"), key("expandLocationMenuItems"), key("expandExtensionMenu"),
                          key("registerHotKeyAtStart"), key("updateReverseSearch")};
        if (traffic)
            order << key("toggleTrafficState(1)") << key("openTrafficPanel");
        order << key("expandLatestCallsMenu") << key("checkScriptsForUpdate");
        if (opensList)
            order << key("openCallinglistWindow");
        QVERIFY2(m_journal.inOrder(order), qPrintable(m_journal.calls.join(u' ')));
        QCOMPARE(m_journal.has(key("openCallinglistWindow")), opensList);
        QCOMPARE(m_journal.has(key("openTrafficPanel")), traffic);
        QVERIFY(!m_journal.has(key("openAssistant(1)")));
        QVERIFY(!m_views->bubbleShown);

        UserDefaults onDisk(UserDefaults::standardPath());
        // Read back from disk: an absent setting is saved as true.
        QCOMPARE(onDisk.value(key("autoUpdateReverseSearch")), QVariant(autoUpdateAfter));
        QVERIFY(onDisk.contains(key("Locations")));
        // Every configured start with a host runs the WLAN timer.
        QCOMPARE(m_controller->wlanTimer().isActive(), true);
    }

    void launchWithoutTrayIsDockOnly_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("statusItem");
        QTest::addColumn<bool>("dockIcon");

        // MENU_DOCK_STATE: absent and 2 show both, 0 the status item only, 1 the dock only, 3
        // neither. Without a tray the status item is dropped and the dock icon is forced on.
        QTest::newRow("both, tray") << QVariant() << true << true << true;
        QTest::newRow("status item only, tray") << QVariant(0) << true << true << false;
        QTest::newRow("dock only, tray") << QVariant(1) << true << false << true;
        QTest::newRow("neither, tray") << QVariant(3) << true << false << false;
        QTest::newRow("status item only, no tray") << QVariant(0) << false << false << true;
        QTest::newRow("both, no tray") << QVariant(2) << false << false << true;
    }

    void launchWithoutTrayIsDockOnly()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, tray);
        QFETCH(bool, statusItem);
        QFETCH(bool, dockIcon);
        QVERIFY(storeLocation([](QVPreferences &location) { location.setUseCallmonitor(false); }));
        defaults().setValue(key("MENU_DOCK_STATE"), stored);
        m_views->trayAvailable = tray;
        QSignalSpy presence(m_controller.get(), &AppController::presenceShown);

        m_controller->applicationDidFinishLaunching();
        QVERIFY(activated());

        QCOMPARE(QVStatusMenu::sharedInstance().isInStatusBar(), statusItem);
        QCOMPARE(m_views->dockIconShown, dockIcon);
        // presenceShown fires once per launch, whatever the combination.
        QCOMPARE(presence.count(), 1);
        QCOMPARE(m_controller->menuDockState(), (MenuDockState{statusItem, dockIcon}));
        // A second launch (re-open) opens the caller list of a configured program either way.
        m_journal.clear();
        QVERIFY(m_controller->applicationShouldHandleReopen());
        QCOMPARE(m_journal.calls, QStringList{key("openCallinglistWindow")});
    }

    // Activation against the simulator

    void activationConnectsAndSetsTheMenus()
    {
        // Skips rather than fails when the fixed ports were taken by something else on loopback.
        if (!feedReady())
            QSKIP("the router's ports 80 and 1012 are not available on loopback");
        QVERIFY(storeLocation([](QVPreferences &location) {
            location.setListAtStartup(true);
            location.setRemoteHostName(QStringLiteral("remote.example.invalid"));
        }));
        // Router services are registered, so the WLAN read queries the simulator instead of the
        // test hook.
        RVBoxSystemHelper::registerServices();

        m_controller->activateSettingsAndCallMonitor();
        QVERIFY(activated());

        QTRY_VERIFY(m_listener->isConnected());
        QTRY_COMPARE(m_feed->clientCount(), 1);
        // The feed's "connected" reaches the call-monitor switch.
        QTRY_VERIFY(m_journal.has(key("setCallmonitorStatus")));
        QVERIFY2(m_journal.inOrder({key("setRemoteItems(1,0)"), key("setWLANItems(0,0)"),
                                    key("expandLocationMenuItems"), key("expandExtensionMenu")}),
                 qPrintable(m_journal.calls.join(u' ')));
        // The router's WLAN answer arrives from the reading thread and is shown on the main thread.
        QTRY_COMPARE(m_journal.count(key("setWLANStatus")), 1);
        QVERIFY2(m_menus->offMainThread.isEmpty(), qPrintable(m_menus->offMainThread.join(u' ')));
        // With the simulator's default answers, both bands report as on.
        QCOMPARE(m_menus->wlanStatusSeen, QList<quint64>{RVBoxSystemHelper::Band24On | RVBoxSystemHelper::Band5On});
        // The import at start, with its announcement.
        QCOMPARE(m_imports, 1);
        QCOMPARE(m_abFaxUpdates, 1);
        QCOMPARE(m_abFaxCleans, 1);
        QVERIFY(m_controller->hostReach());
        QCOMPARE(m_controller->hostReach()->host(), m_host);
        QVERIFY(m_reachability->watches.last()->started);
        QVERIFY(m_controller->wlanTimer().isActive());
        // 600 × 1000 ms: the WLAN read repeats every ten minutes.
        QCOMPARE(m_controller->wlanTimer().interval(), 600 * 1000);
    }

    // A router that does not answer the activation's questions does not hold up the main
    // thread: it answers meanwhile, the menus show the chosen location at once with what the
    // router decides greyed out, and the activation's steps follow in their order once the
    // questions have timed out.
    void silentRouterLeavesTheMainThreadFree()
    {
        QVERIFY(storeLocation([](QVPreferences &location) { location.setUseCallmonitor(false); }));
        // Short time-outs, so the wait for the silent router ends inside the case.
        const RouterTimeouts timeouts(1500);
        m_box->failNext(fakebox::FailureMode::NoAnswer, QString(), -1);
        m_journal.clear();

        m_controller->activateSettingsAndCallMonitor();
        QVERIFY(m_controller->isActivating());
        bool answered = false;
        // A zero-delay timer that fires shows the event loop turned while the activation was still
        // waiting.
        QTimer::singleShot(0, m_controller.get(), [&answered] { answered = true; });
        QTRY_VERIFY(answered);
        QVERIFY(m_controller->isActivating());
        // Before any answer, the menus show the location with remote and WLAN greyed, and nothing
        // else has run.
        QCOMPARE(m_journal.calls, (QStringList{key("setRemoteItems(0,0)"), key("setWLANItems(0,0)"),
                                               key("expandLocationMenuItems"), key("expandExtensionMenu")}));
        QCOMPARE(m_abFaxCleans, 0);
        QVERIFY(!m_controller->hostReach());

        m_journal.clear();
        // The wait result is taken before clearFailures and checked after, so the simulator is
        // reset even when the wait fails.
        const bool done = activated();
        m_box->clearFailures();
        QVERIFY(done);
        QVERIFY2(m_journal.inOrder({key("setRemoteItems(0,0)"), key("setWLANItems(0,0)"), key("expandLocationMenuItems"),
                                    key("expandExtensionMenu")}),
                 qPrintable(m_journal.calls.join(u' ')));
        QCOMPARE(m_abFaxCleans, 1);
        QVERIFY(m_controller->hostReach());
        // Exactly one WLAN read, started by this activation after its questions timed out.
        QTRY_COMPARE(g_wlanReads.load(), 1);
    }

    // A WLAN read that ends while the activation waits (one asked before it, say of the location
    // chosen before) does not bring back what the router once said: the switch stays greyed until
    // this activation's own read answers.
    void lateWLANReadDuringTheWaitKeepsTheSwitchGreyed()
    {
        QVERIFY(storeLocation([](QVPreferences &location) { location.setUseCallmonitor(false); }));
        const RouterTimeouts timeouts(1500);
        m_box->failNext(fakebox::FailureMode::NoAnswer, QString(), -1);
        // A stored earlier answer with both bands on. The late notification must not show it.
        current()->setWLANStatus(RVBoxSystemHelper::Band24On | RVBoxSystemHelper::Band5On);
        m_controller->activateSettingsAndCallMonitor();
        QVERIFY(m_controller->isActivating());

        // Posted from a worker thread and joined at once, so the notification arrives during the
        // activation's wait.
        std::thread([] { NotificationCenter::defaultCenter().post(QStringLiteral("WLANSTATUS")); }).join();
        QTRY_COMPARE(m_journal.count(key("setWLANStatus")), 1);
        // The status the menus saw maps to a switch that is both disabled and unchecked.
        QCOMPARE(ShellMenuModel::switchStateForWLANStatus(m_menus->wlanStatusSeen.constLast()), (MenuSwitchState{false, false}));

        const bool done = activated();
        m_box->clearFailures();
        QVERIFY(done);
        QTRY_COMPARE(g_wlanReads.load(), 1);
    }

    // Another location chosen while the activation waits for a silent router takes over at
    // once: the waiting activation's questions are cancelled, and nothing of that activation
    // follows, neither when its questions end nor later.
    void choiceWhileTheRouterIsSilentTakesOver()
    {
        // Only a cancel ends the questions within the case.
        const RouterTimeouts timeouts(10 * quorvel::test::hangMs);
        const auto silent = storeLocation([](QVPreferences &location) { location.setUseCallmonitor(false); });
        QVERIFY(silent);
        m_box->failNext(fakebox::FailureMode::NoAnswer, QString(), -1);
        // Cleared, so the QTRY below sees only this activation's requests.
        m_box->clearRequests();
        m_controller->activateSettingsAndCallMonitor();
        QVERIFY(m_controller->isActivating());
        // The questions are waiting for the router's answer.
        QTRY_VERIFY(!m_box->requests().isEmpty());

        // The other location knows its router's definitions and language: its activation asks
        // nothing and is through at once.
        const QString otherHost = FakeBox::processLoopbackAddress(14).toString();
        auto other = QVPreferences::initWithProfileID(2);
        other->setUid(key("OTHER-LOCATION"));
        other->setLocationName(QStringLiteral("Office"));
        other->setHostName(otherHost);
        other->setUseCallmonitor(false);
        other->setBoxLanguage(QStringLiteral("en"));
        other->setConfigDefinition({{QStringLiteral("known"), QStringLiteral("1")}});
        QVERIFY(other->save());
        QVPreferencesManager::sharedManager().setLocations({silent, other});
        defaults().setValue(key("CurrentLocation"), other->uid());
        m_journal.clear();
        const QElapsedTimer choosing = startedTimer();
        m_controller->activateSettingsAndCallMonitor();
        // Bounded by half the login time-out: a choice that waited for the silent router would
        // take far longer.
        QVERIFY(choosing.elapsed() < Timeouts::routerLoginMs.load() / 2);

        QVERIFY(!m_controller->isActivating());
        QCOMPARE(current(), other);
        QCOMPARE(m_controller->hostReach()->host(), otherHost);
        QTRY_COMPARE(g_wlanReads.load(), 1);
        // The silent router's questions end, cancelled, long before their time-out ...
        QTRY_VERIFY(!m_controller->routerQuestionsRunning());
        m_box->clearFailures();
        // ... and their activation's steps never follow.
        QCOMPARE(m_journal.count(key("expandLocationMenuItems")), 1);
        QCOMPARE(m_abFaxCleans, 1);
        QCOMPARE(g_wlanReads.load(), 1);
        QCOMPARE(m_controller->hostReach()->host(), otherHost);
    }

    // The program's end does not wait for a router that does not answer the activation.
    void endWhileTheRouterIsSilent()
    {
        const RouterTimeouts timeouts(10 * quorvel::test::hangMs);
        QVERIFY(storeLocation([](QVPreferences &location) { location.setUseCallmonitor(false); }));
        m_box->failNext(fakebox::FailureMode::NoAnswer, QString(), -1);
        m_box->clearRequests();
        m_controller->activateSettingsAndCallMonitor();
        QTRY_VERIFY(!m_box->requests().isEmpty());

        const QElapsedTimer ending = startedTimer();
        // Destroying the controller has to cancel the pending questions. The elapsed time shows it
        // did not sit out the long time-out.
        m_controller.reset();
        const qint64 took = ending.elapsed();
        m_box->clearFailures();
        QVERIFY2(took < Timeouts::routerLoginMs.load() / 2, qPrintable(QString::number(took)));
        // No WLAN read ever started, because the activation never got past its questions.
        QCOMPARE(g_wlanReads.load(), 0);
    }

    // A start against a router whose login page cannot be read is one request of the user: the
    // router is asked for its login page once, by whichever of the start's jobs comes first (the
    // activation's questions, the WLAN read, the download of the calls), and the user is told
    // once. The user's next action asks again.
    void startWithAnUnreadableLoginPageAsksOnce()
    {
        QVERIFY(storeLocation([](QVPreferences &location) {
            location.setUseCallmonitor(false);
            location.setListAtStartup(true);
        }));
        RVBoxSystemHelper::registerServices();
        // This starter runs the real background download, so the import also competes for the
        // login page.
        m_controller->setCallListImportStarter([this] {
            ++m_imports;
            CallListImport::loadCSVListDatainBackground(QString());
        });
        // Login-page answers are garbled until clearFailures.
        m_box->failNext(fakebox::FailureMode::Garbled, key("login_sid"), -1);
        m_box->clearRequests();
        m_alerts.shown.clear();

        m_controller->applicationDidFinishLaunching();
        QVERIFY(activated());
        // Every job of the start is through: the WLAN read has told its state, the download ended.
        QTRY_COMPARE(m_journal.count(key("setWLANStatus")), 1);
        // Waits for the pool's jobs, the download among them, before the requests are counted.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(quorvel::test::hangMs));
        const int asked = loginPagesAsked();
        const QStringList told = m_alerts.bodies();
        QCOMPARE(m_imports, 1);

        // A user action after the start must read the login page again instead of reusing the
        // start's failure.
        RVBoxConnectionHelper::dialWithAction(key("passcheck"), QString(), QString(), current());
        const int askedAgain = loginPagesAsked();
        // Values are gathered before clearFailures and compared after, so a failed comparison
        // never leaves the simulator failing.
        m_box->clearFailures();
        QCOMPARE(asked, 1);
        QCOMPARE(told.size(), 1);
        QCOMPARE(askedAgain, 2);
    }

    void repeatedActivationsKeepOneTimerAndOneWatch()
    {
        QVERIFY(storeLocation([](QVPreferences &location) { location.setUseCallmonitor(false); }));
        for (int i = 0; i < 3; ++i) {
            // Three activations against the same location, each awaited before the next.
            m_controller->activateSettingsAndCallMonitor();
            QVERIFY(activated());
        }

        QTRY_COMPARE(g_wlanReads.load(), 3);
        // Three activations still leave only one running timer.
        QCOMPARE(runningTimers(), 1);
        // Each activation asked for a new watch, and QPointer turns the replaced ones null.
        QCOMPARE(m_reachability->watches.size(), 3);
        // The earlier watches were stopped and dropped; the last one is current.
        QVERIFY(!m_reachability->watches[0] && !m_reachability->watches[1]);
        QCOMPARE(m_controller->hostReach(), m_reachability->watches[2].data());

        // A location without a host name: its activation stops the timer and watches nothing.
        QVERIFY(storeLocation([](QVPreferences &location) {
            location.setUseCallmonitor(false);
            location.setHostName(QString());
        }));
        m_controller->activateSettingsAndCallMonitor();
        QVERIFY(activated());
        QCOMPARE(runningTimers(), 0);
        QVERIFY(!m_controller->hostReach());
        QVERIFY(!m_reachability->watches[2]);
        // ... and asks nothing of the router.
        m_controller->checkWLANStatus();
        QCOMPARE(g_wlanReads.load(), 3);
    }

    void watchFollowsRemoteAccess_data()
    {
        QTest::addColumn<bool>("remoteAccess");
        QTest::newRow("at home: the local host") << false;
        QTest::newRow("remote access: the remote host") << true;
    }

    void watchFollowsRemoteAccess()
    {
        QFETCH(bool, remoteAccess);
        const QString remoteHost = QStringLiteral("remote.example.invalid");
        // Remote access chosen by hand, so the activation keeps it; the router's language and
        // definitions are known, so nothing is asked of the (unreachable) remote host.
        QVERIFY(storeLocation([&](QVPreferences &location) {
            location.setUseCallmonitor(false);
            location.setRemoteHostName(remoteHost);
            location.setRemoteAccess(remoteAccess);
            location.setAutoRemoteAccess(false);
        }));
        // Set on the current object after saving, so the activation finds a known definition and
        // asks the remote host nothing.
        current()->setConfigDefinition({{QStringLiteral("known"), QStringLiteral("1")}});

        m_controller->activateSettingsAndCallMonitor();
        QVERIFY(activated());

        QVERIFY(m_controller->hostReach());
        // At home the watch gets the local host without any port.
        QCOMPARE(m_controller->hostReach()->host(), remoteAccess ? remoteHost : RouterExchange::hostOf(m_host));
        QVERIFY(m_journal.has(QStringLiteral("setRemoteItems") + flags(true, remoteAccess)));

        // The reconnect still asks for the local host, the feed's address.
        m_controller->checkInternetConnection();
        QCOMPARE(m_reachability->asked, QStringList());
        current()->setUseCallmonitor(true);
        m_reachability->reachable = false;
        m_controller->checkInternetConnection();
        // With the monitor on and the host unreachable, the reconnect asks exactly once, and for
        // the local host even under remote access.
        QCOMPARE(m_reachability->asked, QStringList{RouterExchange::hostOf(m_host)});
    }

    void hostWithWebPortReachesTheFeed()
    {
        if (!feedReady())
            QSKIP("the router's port 1012 is not available on loopback");
        // The web interface moved to another port; the feed stays on the router's own.
        QVERIFY(storeLocation([](QVPreferences &location) { location.setHostName(kAddress + QStringLiteral(":8080")); }));
        current()->setConfigDefinition({{QStringLiteral("known"), QStringLiteral("1")}});

        m_controller->activateSettingsAndCallMonitor();
        QVERIFY(activated());

        QTRY_VERIFY(m_listener->isConnected());
        QTRY_COMPARE(m_feed->clientCount(), 1);
        // The watch gets the bare address without :8080.
        QCOMPARE(m_controller->hostReach()->host(), kAddress);
        // The feed is dropped by hand. The reconnect then asks about the bare address and connects
        // again.
        m_listener->disconnect();
        m_reachability->reachable = true;
        m_controller->checkInternetConnection();
        QCOMPARE(m_reachability->asked.value(0), kAddress);
        QTRY_COMPARE(m_feed->clientCount(), 1);
    }

    void importsAtActivation_data()
    {
        QTest::addColumn<bool>("callMonitor");
        QTest::addColumn<bool>("atStartup");
        QTest::addColumn<bool>("afterCall");
        QTest::addColumn<int>("imports");
        QTest::addColumn<int>("announced");

        // The start-up import adds an announcement, but the after-call import does not and runs
        // even with the call monitor off. Both switches together import twice and announce once.
        QTest::newRow("neither") << true << false << false << 0 << 0;
        QTest::newRow("at start-up") << true << true << false << 1 << 1;
        QTest::newRow("after calls") << true << false << true << 1 << 0;
        QTest::newRow("both") << true << true << true << 2 << 1;
        // The after-call import of the call-monitor step does not wait for the call monitor.
        QTest::newRow("after calls, call monitor off") << false << false << true << 1 << 0;
    }

    void importsAtActivation()
    {
        QFETCH(bool, callMonitor);
        QFETCH(bool, atStartup);
        QFETCH(bool, afterCall);
        QFETCH(int, imports);
        QFETCH(int, announced);
        QVERIFY(storeLocation([&](QVPreferences &location) {
            location.setUseCallmonitor(callMonitor);
            location.setListAtStartup(atStartup);
            location.setListAfterCall(afterCall);
        }));

        m_controller->activateSettingsAndCallMonitor();
        QVERIFY(activated());

        QCOMPARE(m_imports, imports);
        QCOMPARE(m_abFaxUpdates, announced);
        // Checked only where the fixed feed port is available.
        if (callMonitor && feedReady())
            QTRY_VERIFY(m_listener->isConnected());
    }

    // Threads and the menus

    void workerNotificationsReachTheMenusOnTheMainThread_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("call");
        QTest::newRow("WLAN state") << key("WLANSTATUS") << key("setWLANStatus");
        QTest::newRow("latest calls") << key("REFRESHLATESTCALLSMENU") << key("expandLatestCallsMenu");
    }

    void workerNotificationsReachTheMenusOnTheMainThread()
    {
        QFETCH(QString, name);
        QFETCH(QString, call);
        // Posted from a plain std::thread. The call must still arrive at the menus on the main
        // thread.
        std::thread worker([name] { NotificationCenter::defaultCenter().post(name); });
        worker.join();
        QTRY_COMPARE(m_journal.count(call), 1);
        QVERIFY(m_menus->offMainThread.isEmpty());
    }

    void mainThreadNotifications_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("call");
        QTest::newRow("call monitor") << key("CALLMONITORSTATUS") << key("setCallmonitorStatus");
        QTest::newRow("locations") << key("REFRESHLOCATIONSMENU") << key("expandLocationMenuItems");
        QTest::newRow("extensions") << key("UPDATEEXTENSIONMENU") << key("expandExtensionMenu");
        // ACTIVATESETTINGS runs a whole activation, whose WLAN greying is the entry checked.
        QTest::newRow("activation") << key("ACTIVATESETTINGS") << key("setWLANItems(0,0)");
    }

    void mainThreadNotifications()
    {
        QFETCH(QString, name);
        QFETCH(QString, call);
        QVERIFY(storeLocation([](QVPreferences &location) { location.setUseCallmonitor(false); }));
        // The router's definitions known: the activation asks nothing and runs its steps once.
        current()->setConfigDefinition({{QStringLiteral("known"), QStringLiteral("1")}});
        // Posted on the main thread, then the activation is awaited so every step it triggers has
        // run before counting.
        NotificationCenter::defaultCenter().post(name);
        QVERIFY(activated());
        QCOMPARE(m_journal.count(call), 1);
    }

    void trafficSettingsToggleTheTrafficItem()
    {
        defaults().setValue(key("showTrafficMonitorMenuLabel"), true);
        defaults().setValue(key("showTrafficMonitorMenuGraph"), false);
        defaults().setValue(key("somethingElse"), true);
        // Checked with no wait: each change of the two traffic keys toggles once inside setValue,
        // and the other key toggles nothing.
        QCOMPARE(m_journal.calls, (QStringList{key("toggleTrafficState(1)"), key("toggleTrafficState(1)")}));
    }

    void wlanStatusBitsFromTheRouter_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<quint64>("bits");
        using H = RVBoxSystemHelper;
        // ap_enabled drives 2.4 GHz and ap_enabled_scnd drives 5 GHz. An empty second value means
        // there is no second band.
        QTest::newRow("both bands on") << key("1") << key("1") << quint64(H::Band24On | H::Band5On);
        QTest::newRow("2.4 GHz on, 5 GHz off") << key("1") << key("0") << quint64(H::Band24On | H::Band5Off);
        QTest::newRow("2.4 GHz off, 5 GHz on") << key("0") << key("1") << quint64(H::Band24Off | H::Band5On);
        QTest::newRow("both off") << key("0") << key("0") << quint64(H::Band24Off | H::Band5Off);
        QTest::newRow("one band only") << key("1") << QString() << quint64(H::Band24On | H::NoSecondBand);
    }

    void wlanStatusBitsFromTheRouter()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(quint64, bits);
        QVERIFY(storeLocation());
        m_box->setVariable(key("wlan:settings/ap_enabled"), first);
        m_box->setVariable(key("wlan:settings/ap_enabled_scnd"), second);
        RVBoxSystemHelper::registerServices();

        m_controller->checkWLANStatus();

        QTRY_COMPARE(m_journal.count(key("setWLANStatus")), 1);
        QVERIFY(m_menus->offMainThread.isEmpty());
        QCOMPARE(m_menus->wlanStatusSeen, QList<quint64>{bits});
        // Both are put back on, since other cases expect both bands on.
        m_box->setVariable(key("wlan:settings/ap_enabled"), key("1"));
        m_box->setVariable(key("wlan:settings/ap_enabled_scnd"), key("1"));
    }

    // The automatic reconnect

    void reconnectGuards_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("asksReachability");
        // failing names the single guard that fails. Only the unreachable host still asks, because
        // the other guards stop the reconnect before it asks.
        QTest::newRow("all hold") << QString() << true;
        QTest::newRow("no current location") << key("CurrentLocation") << false;
        QTest::newRow("call monitor off") << key("callMonitor") << false;
        QTest::newRow("already connected") << key("connected") << false;
        QTest::newRow("no host name") << key("host") << false;
        QTest::newRow("host not reachable") << key("reachable") << true;
    }

    void reconnectGuards()
    {
        QFETCH(QString, failing);
        QFETCH(bool, asksReachability);
        if (!feedReady())
            QSKIP("the router's ports 80 and 1012 are not available on loopback");
        auto location = QVPreferences::initWithProfileID(1);
        // The location is set on the manager only and never saved. The defaults decide whether a
        // current location counts.
        location->setHostName(failing == key("host") ? QString() : m_host);
        location->setUseCallmonitor(failing != key("callMonitor"));
        QVPreferencesManager::sharedManager().setCurrentPreferences(location);
        if (failing != key("CurrentLocation"))
            defaults().setValue(key("CurrentLocation"), kUid);
        m_reachability->reachable = failing != key("reachable");
        // For the connected row the listener is connected first, so the reconnect finds it already
        // up.
        if (failing == key("connected"))
            connectListener();

        m_controller->checkInternetConnection();

        // Only with every guard holding does the reconnect import once, announce once and connect
        // the feed.
        const bool acts = failing.isEmpty();
        QCOMPARE(m_imports, acts ? 1 : 0);
        QCOMPARE(m_abFaxUpdates, acts ? 1 : 0);
        QCOMPARE(m_reachability->asked, asksReachability ? QStringList{m_host} : QStringList());
        if (acts) {
            QTRY_VERIFY(m_listener->isConnected());
            QTRY_COMPARE(m_feed->clientCount(), 1);
        } else if (failing != key("connected")) {
            QVERIFY(!m_listener->isConnected());
            QVERIFY(!m_listener->isReconnecting());
        }
    }

    // The feed lost and the router's web port silent: one notification for the outage, however
    // often the feed's state changes meanwhile; the feed back: the outage ends and the calls of
    // the outage are fetched, without another notification.
    void routerThatGoesAwayIsSaidOnce()
    {
        if (!feedReady())
            QSKIP("the router's ports 80 and 1012 are not available on loopback");
        KeptNotices notices;
        const auto location = storeLocation();
        QVERIFY(location);
        // Nobody listens on this address of the process's own.
        location->setHostName(FakeBox::processLoopbackAddress(14).toString());
        // Three state changes, each leaving the profile marked silent. The notification must still
        // arrive only once.
        for (int change = 0; change < 3; ++change) {
            NotificationCenter::defaultCenter().post(key("CALLMONITORSTATUS"));
            QTRY_VERIFY(RouterOutage::isSilent(location->activeProfile()));
        }
        QTRY_COMPARE(notices.titles, QStringList { QStringLiteral("Home does not answer") });
        QCOMPARE(m_imports, 0);

        // Back to the simulator: connecting ends the outage and starts one import for the missed
        // calls.
        location->setHostName(m_host);
        connectListener();
        QTRY_VERIFY(!RouterOutage::isSilent(location->activeProfile()));
        QCOMPARE(m_imports, 1);
        // A short wait, so a second notification would have arrived before the count.
        QTest::qWait(50);
        QCOMPARE(notices.titles.size(), 1);
    }

    void onlyTheCurrentWatchCounts()
    {
        QVERIFY(storeLocation([](QVPreferences &location) { location.setUseCallmonitor(false); }));
        m_controller->activateSettingsAndCallMonitor();
        QVERIFY(activated());
        current()->setUseCallmonitor(true);
        m_reachability->reachable = false;

        // Another notifier (an earlier watch that reports late) is ignored.
        RecordingWatch stranger(m_host);
        stranger.report();
        m_controller->reachabilityChanged(&stranger);
        m_controller->reachabilityChanged(nullptr);
        QCOMPARE(m_reachability->asked, QStringList());

        // Only the watch the controller holds triggers the reconnect, which asks once.
        m_reachability->watches.last()->report();
        QCOMPARE(m_reachability->asked, QStringList{m_host});
    }

    // Sleep and wake

    void sleepStopsTheTimerAndTheFeedWakeRestartsBoth()
    {
        if (!feedReady())
            QSKIP("the router's ports 80 and 1012 are not available on loopback");
        QVERIFY(storeLocation());
        m_controller->activateSettingsAndCallMonitor();
        QVERIFY(activated());
        QTRY_VERIFY(m_listener->isConnected());
        QCOMPARE(runningTimers(), 1);

        // Sleep closes the feed without scheduling a reconnect and stops every timer.
        m_controller->prepareSleep();
        QVERIFY(!m_listener->isConnected());
        QVERIFY(!m_listener->isReconnecting());
        QCOMPARE(runningTimers(), 0);
        QTRY_COMPARE(m_feed->clientCount(), 0);

        m_imports = m_abFaxUpdates = 0;
        // Wake imports once, reconnects the feed and restarts the timer. The second wake below
        // still leaves one timer.
        m_controller->handleWakeUp();
        QCOMPARE(m_imports, 1);
        QCOMPARE(m_abFaxUpdates, 1);
        QTRY_VERIFY(m_listener->isConnected());
        QTRY_COMPARE(m_feed->clientCount(), 1);
        QCOMPARE(runningTimers(), 1);
        m_controller->handleWakeUp();
        QCOMPARE(runningTimers(), 1);
    }

    void sleepAndWakeFromLogind()
    {
        if (!feedReady())
            QSKIP("the router's ports 80 and 1012 are not available on loopback");
        // The logind on the private bus lets the case send sleep and wake signals and watch the
        // lock.
        quorvel::test::StandInLogind logind;
        QVERIFY(logind.isRegistered());
        SleepWatcher watcher;
        m_controller->setSleepWatcher(&watcher);
        m_controller->awakeFromNib();
        watcher.start();
        QTRY_VERIFY(watcher.holdsLock());
        QVERIFY(storeLocation());
        m_controller->activateSettingsAndCallMonitor();
        QVERIFY(activated());
        QTRY_VERIFY(m_listener->isConnected());
        QTRY_COMPARE(m_feed->clientCount(), 1);

        // The lock goes only after the feed was closed and the timer stopped.
        logind.prepareForSleep(true);
        QTRY_VERIFY(!logind.isLockHeld(0));
        QVERIFY(!m_listener->isConnected());
        QVERIFY(!m_listener->isReconnecting());
        QCOMPARE(runningTimers(), 0);
        QTRY_COMPARE(m_feed->clientCount(), 0);

        m_imports = m_abFaxUpdates = 0;
        logind.prepareForSleep(false);
        QTRY_VERIFY(m_listener->isConnected());
        QTRY_COMPARE(m_feed->clientCount(), 1);
        QCOMPARE(m_imports, 1);
        QCOMPARE(m_abFaxUpdates, 1);
        QCOMPARE(runningTimers(), 1);
        // After waking, the watcher takes the lock again, ready for the next sleep.
        QTRY_VERIFY(watcher.holdsLock());
    }

    void wakeWithTheCallMonitorOffStartsOnlyTheTimer()
    {
        QVERIFY(storeLocation([](QVPreferences &location) {
            location.setUseCallmonitor(false);
            location.setHostName(QString());
        }));
        m_controller->activateSettingsAndCallMonitor();
        QVERIFY(activated());
        QCOMPARE(runningTimers(), 0);

        m_controller->handleWakeUp();
        QCOMPARE(m_imports, 0);
        QVERIFY(!m_listener->isConnected());
        QVERIFY(!m_listener->isReconnecting());
        // Wake starts the timer without asking for a host name; its ticks then do nothing.
        QCOMPARE(runningTimers(), 1);
    }

    // Re-open, menus and the welcome bubble

    void reopenBeforeAnyLocationOpensNothing()
    {
        // Without any location a re-open is accepted but calls nothing.
        QVERIFY(m_controller->applicationShouldHandleReopen());
        QVERIFY(m_journal.calls.isEmpty());
    }

    void welcomeBubbleCloses()
    {
        m_views->bubbleShown = true;
        QObject otherMenu;
        // Only the status menu closes the bubble; any other menu leaves it open.
        m_controller->menuWillOpen(&otherMenu);
        QVERIFY(m_views->bubbleShown);
        m_controller->menuWillOpen(&m_views->menu);
        QVERIFY(!m_views->bubbleShown);

        m_views->bubbleShown = true;
        m_controller->closeAttachedWindow();
        QVERIFY(!m_views->bubbleShown);

        m_views->bubbleShown = true;
        m_journal.clear();
        // configureQV closes the bubble before it opens and centers the preferences, in exactly
        // this order.
        m_controller->configureQV();
        QCOMPARE(m_journal.calls, (QStringList{key("closeWelcomeBubble"), key("openPreferenceWindow"),
                                               key("centerPreferenceWindow")}));
    }
};

// Runs under a QCoreApplication, without a GUI application, which the recording doubles need no
// more than.
QTEST_GUILESS_MAIN(TestAppController)
#include "tst_appcontroller.moc"
