/*
 * Tests how a call is announced: which announcement kinds the telephony settings offer and show,
 * and whether a ring from the router simulator's call-monitor feed opens the window or raises
 * notifications. Where a notification service is wanted, a RecordingNotificationServer is started
 * before useFreshCenter builds a FreedesktopNotificationCenter on the session bus and makes it the
 * default centre. open() builds TelephonySettings on the fixture's controller, opens the fixture,
 * waits until neither reports running jobs and then reloads the edited location, so each test
 * starts with nothing changed. cleanup drops the settings, finishes the fixture, and clears the
 * default centre before destroying it.
 */
#include "CallMonitorFeed.h"
#include "CallMonitorServices.h"
#include "FreedesktopNotificationCenter.h"
#include "PreferencesFixture.h"
#include "RecordingNotificationServer.h"
#include "StartupRegistrations.h"
#include "StreamListener.h"
#include "TelephonySettings.h"
#include "methods.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;
using quorvel::test::RecordingNotificationServer;

namespace {

// Counts how often the call-monitor window is asked to open. desktopNotifierChoiceRingsTheWindow
// registers it as the display to see whether a ring opened the window.
struct WindowCounter final : CallMonitorDisplay
{
    int opened = 0;
    void openCallmonitorWindow() override { ++opened; }
};

} // namespace

// How calls are announced, on a private session bus: the notification service present or
// absent, the stored choice as the pane shows it, and a call from the router's feed.
class TestTelephonyAnnouncement : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole test case: built in initTestCase and reset in init before every test.
    std::unique_ptr<PreferencesFixture> m_f;
    std::unique_ptr<FreedesktopNotificationCenter> m_center;
    // Built afresh by open() in each test and dropped in cleanup before the fixture is finished.
    std::unique_ptr<TelephonySettings> m_settings;

    // The notification centre of the session bus as the program makes it at start.
    void useFreshCenter()
    {
        // Tests call this after starting a server, if they start one, so the new centre meets the
        // bus as each test row sets it up.
        m_center = std::make_unique<FreedesktopNotificationCenter>(QDBusConnection::sessionBus());
        // The default centre is a pointer this class keeps owning. It is cleared in cleanup before
        // m_center is destroyed.
        UserNotificationCenter::setDefaultCenter(m_center.get());
    }

    bool open()
    {
        m_settings = std::make_unique<TelephonySettings>(*m_f->controller);
        // Polls, for at most hangMs, until both the controller and the settings report no running
        // jobs.
        const auto settled = [this] {
            return QTest::qWaitFor(
                [this] { return m_f->controller->runningJobs() == 0 && m_settings->runningJobs() == 0; }, quorvel::test::hangMs);
        };
        // Fails early if the fixture does not open or its loaders do not finish in time.
        if (!m_f->open() || !settled())
            return false;
        // Shown anew, the router's lists are the stored ones: nothing waits to be saved.
        m_f->controller->editProfile(m_f->controller->editProfile());
        // The reload must also settle, and afterwards nothing may count as changed.
        return settled() && !m_f->controller->settingsChanged();
    }

private slots:
    void initTestCase()
    {
        m_f = std::make_unique<PreferencesFixture>(53);
        // started is false when the router simulator could not be started; its error text becomes
        // the failure message.
        QVERIFY2(m_f->started, qPrintable(m_f->box.errorString()));
    }

    void cleanupTestCase()
    {
        // The default centre is cleared before the fixture is destroyed.
        UserNotificationCenter::setDefaultCenter(nullptr);
        m_f.reset();
    }

    void init() { m_f->reset(); }

    void cleanup()
    {
        m_settings.reset();
        m_f->finish();
        // Cleared before m_center is reset, so the default never points at a destroyed centre.
        UserNotificationCenter::setDefaultCenter(nullptr);
        m_center.reset();
    }

    void rowsFollowTheNotificationService_data()
    {
        QTest::addColumn<bool>("servicePresent");
        QTest::newRow("service on the bus") << true;
        QTest::newRow("no service") << false;
    }

    void rowsFollowTheNotificationService()
    {
        QFETCH(bool, servicePresent);
        // With no server started, the centre is built on a bus without the notification service.
        std::unique_ptr<RecordingNotificationServer> server;
        if (servicePresent) {
            server = std::make_unique<RecordingNotificationServer>();
            QVERIFY(server->isRegistered());
        }
        useFreshCenter();
        const auto location = m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(open());

        // The window row is offered in both cases.
        QVERIFY(m_settings->isCallmonitorTypeEnabled(TelephonySettings::CallMonitorWindow));
        // The desktop notifier has no counterpart here.
        QVERIFY(!m_settings->isCallmonitorTypeEnabled(TelephonySettings::DesktopNotifier));
        // The notification-centre row is offered only when the service is on the bus.
        QCOMPARE(m_settings->isCallmonitorTypeEnabled(TelephonySettings::NotificationCentre), servicePresent);

        // Toggling the disabled desktop-notifier row changes nothing: the choice stays on the
        // window and the location's notifier flag stays off.
        m_settings->toogleCallmonitorType(TelephonySettings::DesktopNotifier);
        QCOMPARE(m_settings->callmonitorType(), int(TelephonySettings::CallMonitorWindow));
        QVERIFY(!location->useNotifier());
        // Toggling the centre row takes effect only when the service is present. Only then are
        // useNotifications set, the settings marked changed and the choice moved to that row.
        m_settings->toogleCallmonitorType(TelephonySettings::NotificationCentre);
        QCOMPARE(location->useNotifications(), servicePresent);
        QCOMPARE(m_f->controller->settingsChanged(), servicePresent);
        QCOMPARE(m_settings->callmonitorType(),
            int(servicePresent ? TelephonySettings::NotificationCentre : TelephonySettings::CallMonitorWindow));

        // Choosing the window again clears both stored flags.
        m_settings->toogleCallmonitorType(TelephonySettings::CallMonitorWindow);
        QVERIFY(!location->useNotifier());
        QVERIFY(!location->useNotifications());
    }

    void storedChoiceShown_data()
    {
        QTest::addColumn<bool>("useNotifier");
        QTest::addColumn<bool>("useNotifications");
        QTest::addColumn<int>("row");
        QTest::newRow("window") << false << false << int(TelephonySettings::CallMonitorWindow);
        // A stored notifier flag is shown as the window row, because the desktop notifier has no
        // row of its own here.
        QTest::newRow("desktop notifier shows the window") << true << false << int(TelephonySettings::CallMonitorWindow);
        QTest::newRow("notification centre") << false << true << int(TelephonySettings::NotificationCentre);
        // When both flags are set, the notifier is checked first, so the window row is shown
        // rather than the centre.
        QTest::newRow("both: the notifier comes first") << true << true << int(TelephonySettings::CallMonitorWindow);
    }

    void storedChoiceShown()
    {
        QFETCH(bool, useNotifier);
        QFETCH(bool, useNotifications);
        QFETCH(int, row);
        RecordingNotificationServer server;
        QVERIFY(server.isRegistered());
        useFreshCenter();
        const auto location = m_f->addLocation(QStringLiteral("Home"));
        location->setUseNotifier(useNotifier);
        location->setUseNotifications(useNotifications);
        // Auto-close is stored with the same value as useNotifier, so each row also checks that it
        // is shown as stored.
        location->setCallAutoClose(useNotifier);
        QVERIFY(location->save());
        QVERIFY(open());
        QCOMPARE(m_settings->callmonitorType(), row);
        QCOMPARE(m_settings->autoClose(), useNotifier);
        // Showing is no edit: the stored flags stay.
        QCOMPARE(location->useNotifier(), useNotifier);
        QCOMPARE(location->useNotifications(), useNotifications);
    }

    // A location stored with the desktop notifier: once the settings are loaded at start it is
    // announced like one with the call-monitor window, which opens for a ring. (The notification
    // centre, offered here, shows the call either way.)
    void desktopNotifierChoiceRingsTheWindow_data()
    {
        QTest::addColumn<bool>("registered");
        // With StartupRegistrations in place, loading the preferences drops the stored notifier
        // flag. Without them, the flag is still set after loading.
        QTest::newRow("start-up registrations") << true;
        QTest::newRow("without them the setting would stay") << false;
    }

    void desktopNotifierChoiceRingsTheWindow()
    {
        QFETCH(bool, registered);
        RecordingNotificationServer server;
        QVERIFY(server.isRegistered());
        useFreshCenter();
        auto feed = std::make_unique<fakebox::CallMonitorFeed>();
        // The raw pointer is kept because ownership of the feed moves to the simulator on the next
        // line.
        fakebox::CallMonitorFeed *feedService = feed.get();
        QVERIFY(m_f->box.addService(std::move(feed)));

        const auto location = m_f->addLocation(QStringLiteral("Home"));
        location->setUseNotifier(true);
        location->setUseCallmonitor(true);
        QVERIFY(location->save());

        std::unique_ptr<StartupRegistrations> registrations;
        if (registered)
            registrations = std::make_unique<StartupRegistrations>();
        WindowCounter window;
        // The counter is removed again as the display at the end of the test.
        CallMonitorServices::registerDisplay(&window);
        methods::loadPreferences();
        const auto current = QVPreferencesManager::sharedManager().currentPreferences();
        QVERIFY(current);
        // After loading, the notifier flag is set exactly when no start-up registrations were
        // made.
        QCOMPARE(current->useNotifier(), !registered);

        // The listener hands calls to m_center and connects to the simulator's call-monitor feed
        // port.
        StreamListener listener(m_center.get());
        listener.setPort(feedService->port());
        listener.connect(m_f->address());
        // The line is sent only once the listener is a client of the feed, so the ring cannot go
        // out before anyone listens.
        QTRY_COMPARE(feedService->clientCount(), 1);
        // A ring line for number 0301234 is sent through the feed.
        feedService->sendLine(fakebox::CallMonitorFeed::ringLine("10.01.24 12:00:00", 0, "0301234", "5551", "SIP0"));
        // The ring raises one notification through the centre whatever the stored choice.
        QTRY_COMPARE(server.notifications().size(), 1);
        listener.disconnect();
        // Once every notification given is answered, nothing else is on its way.
        m_center->deliverNotification({ QStringLiteral("fence"), {}, {}, false, {} });
        // A fence notification is delivered, then the test waits for isSettled().
        QTRY_VERIFY(m_center->isSettled());
        QStringList summaries;
        for (const auto &notification : server.notifications())
            summaries << notification.summary;
        // Exactly two notifications arrived, the ring's and the fence, so the ring raised no
        // further ones after the first.
        QVERIFY2(summaries.size() == 2, qPrintable(summaries.join(QLatin1Char('|'))));
        // The window opens for the ring only when the start-up registrations turned the stored
        // notifier choice into the window.
        QCOMPARE(window.opened, registered ? 1 : 0);
        CallMonitorServices::registerDisplay(nullptr);
    }
};

QTEST_MAIN(TestTelephonyAnnouncement)
#include "tst_telephonyannouncement.moc"
