/*
 * Checks that the status menu's actions reach the program's dial window and the router.
 * `initTestCase` sets the language, installs an in-memory keyring, resets the defaults, switches
 * window animation off and creates one location. The test makes that location current again and
 * points it at the router simulator. It then drives the shell menu model three ways: opening an
 * empty window, calling an extension, and dialling a latest call. It checks the window's number
 * and marquee, the dial the router logged, and the entry the latest-calls submenu gains.
 */
#include "ContactsFixture.h"
#include "LocalizedStrings.h"
#include "MemoryKeyring.h"
#include "MenuEntry.h"
#include "NotificationCenter.h"
#include "QVNewCallController.h"
#include "QVNewCallWindow.h"
#include "RVUserDefaults.h"
#include "RecordingQuestionPresenter.h"
#include "RouterFixture.h"
#include "ScrollingTextView.h"
#include "ShellMenuModel.h"
#include "StatusMenuView.h"
#include "TopLevelWindow.h"
#include "UserDefaults.h"
#include "WindowRegistrations.h"

#include <QApplication>
#include <QTest>

using namespace quorvel;
using quorvel::fakebox::FakeBox;
using quorvel::testing::RouterFixture;

namespace {
// The router simulator for this test listens on this address; it is computed once, at static
// initialisation.
const QString kAddress = FakeBox::processLoopbackAddress(24).toString();

// Returns the open dial window among the top-level windows; the caller checks the result for null
// before using it.
QVNewCallWindow *dialWindow()
{
    return quorvel::test::topLevelWindow<QVNewCallWindow>();
}
} // namespace

// The status menu's items open the program's dial window, and a dial shows up in its
// latest-calls submenu.
class TestNewCallWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        // The keyring is a member of the test object, so it lives for the whole run;
        // `cleanupTestCase` clears the shared pointer before the member goes away.
        Keyring::setShared(&m_keyring);
        RVUserDefaults::userDefaults().resetDomain();
        // Animation is off, so the visibility checks below can run right after each open and
        // close.
        RVUserDefaults::userDefaults().setValue(QStringLiteral("UseWindowAnimation"), false);
        QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
        manager.startUp();
        // The location's ID is kept so each test can make this same location current again.
        m_uid = manager.addNewLocation();
        manager.activateCurrentLocationForID(m_uid);
    }

    void cleanupTestCase() { Keyring::setShared(nullptr); }

    void menuItemsOpenTheWindow()
    {
        ContactsFixture contacts;
        fakebox::FakeBoxConfig config;
        config.firmware = fakebox::FirmwareKind::Lua;
        config.users = {fakebox::makeUser(QStringLiteral("admin"), QStringLiteral("secret"))};
        RouterFixture router(kAddress, config);
        QVERIFY(router.started);
        QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
        // Made current again so that `currentPreferences()` below returns the location created in
        // `initTestCase`.
        manager.activateCurrentLocationForID(m_uid);
        const auto location = manager.currentPreferences();
        location->setHostName(router.location->hostName());
        location->setUserName(QStringLiteral("admin"));
        location->setPassWord(router.location->passWord());
        location->setUseLUA(router.location->useLUA());
        location->setUseNotifier(false);
        location->setUseNotifications(false);
        // One extension, 611 named Kitchen; `callExtension` below uses the same tag and title.
        location->setExtensions({{QStringLiteral("611"), QStringLiteral("Kitchen"), QStringLiteral("DECT"), true}});

        quorvel::testing::RecordingQuestionPresenter questions;
        ShellMenuModel model(questions);
        StatusMenuView menuView(model);
        WindowRegistrations registrations(menuView);
        // The observer refreshes the model's latest-calls submenu whenever this notification is
        // posted. The model is a local, so the observer is removed at the end of the test.
        NotificationCenter::defaultCenter().addObserver(QStringLiteral("REFRESHLATESTCALLSMENU"), &model,
                                                        [&model](QObject *) { model.expandLatestCallsMenu(); });

        // New Call: an empty window.
        model.openNewCallWindow();
        QVNewCallWindow *window = dialWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->controller().phoneNumberValue(), QString());
        window->close();

        // An extension: its internal number with its name.
        MenuEntry kitchen;
        kitchen.title = QStringLiteral("Kitchen");
        kitchen.tag = 611;
        // Tag 611 becomes the number "**611", and the entry's title becomes the window's marquee
        // text.
        model.callExtension(kitchen);
        QVERIFY(window->isVisible());
        QCOMPARE(window->controller().phoneNumberValue(), QStringLiteral("**611"));
        QCOMPARE(window->marquee()->string(), QStringLiteral("Kitchen"));
        window->close();

        // A latest call, dialled at once when the location does not ask.
        location->setConfirmDial(false);
        MenuEntry latest;
        latest.title = QStringLiteral("Anna Berg");
        latest.payload = QStringList {QStringLiteral("0301234567"), QStringLiteral("Anna Berg"), QString(), QString()};
        model.dialLatestNumberFromMenuItem(latest);
        QVERIFY(!window->isVisible());
        // Waits until the dial pool has no running thread, so the dial request has reached the
        // router before its events are read; it fails after `hangMs`.
        QVERIFY(QTest::qWaitFor(
            [] { return QVNewCallController::sharedController().dialPool().activeThreadCount() == 0; }, quorvel::test::hangMs));
        QCOMPARE(quorvel::testing::eventsOf(router, QStringLiteral("dial")), QStringList {QStringLiteral("0301234567")});
        // `QTRY_VERIFY` polls, because the submenu fills only after the refresh notification
        // arrives.
        QTRY_VERIFY(!model.latestCalls().isEmpty());
        // The name comes from the address book, where this number is not.
        QCOMPARE(model.latestCalls().first().title, QStringLiteral("0301234567"));
        // The entry's payload still carries the dialled number as its first element.
        QCOMPARE(model.latestCalls().first().payload.toStringList().value(0), QStringLiteral("0301234567"));
        NotificationCenter::defaultCenter().removeObserver(&model);
    }

private:
    // The shared keyring points here, so this member must outlive every use made through
    // `Keyring::setShared`.
    MemoryKeyring m_keyring;
    QString m_uid;
};

QTEST_MAIN(TestNewCallWiring)
#include "tst_newcallwiring.moc"
