/*
 * Tests the tray icon: StatusIcon renders each picture per theme and picks the theme from a
 * palette, StatusItemView mirrors a QVStatusMenu model into a QSystemTrayIcon, and StatusToolTip
 * turns facts into text. The model's alloc_status_item and release_status_item show and hide the
 * icon, setStatusItemState ticks the connection action, and setStatusItemTitle sets the counter in
 * both picture and tool tip. StatusToolTip::current derives its state from the current location,
 * the keyring, the last login and a StreamListener. Tests touching shared singletons (Keyring,
 * UserDefaults, QVPreferencesManager) reset them first and clear them at the end, so the next test
 * starts empty.
 */
#include "../rovancore/RouterFixture.h"
#include "Keyring.h"
#include "LocalizedStrings.h"
#include "MemoryKeyring.h"
#include "NotificationCenter.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "QVStatusMenu.h"
#include "StatusIcon.h"
#include "StatusItemView.h"
#include "StatusToolTip.h"
#include "StreamListener.h"
#include "UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

using namespace quorvel;

// Renders the tray icon in its states. The pictures are written as test artifacts for people to
// look at (build/test-output/tst_statusitemview); nothing is compared by pixel.
class TestStatusItemView : public QObject
{
    Q_OBJECT

private:
    // Folder for the rendered pictures; set once in initTestCase.
    QString m_output;

    // True as soon as any pixel has a nonzero alpha, so a fully transparent picture counts as
    // blank; an image of size zero also gives false.
    static bool hasVisiblePixels(const QImage &image)
    {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 0)
                    return true;
            }
        }
        return false;
    }

    // Renders at a device pixel ratio of 1.0, so asking for 32 yields 32×32 pixels whatever the
    // screen scaling; QIcon::Selected gives the highlighted variant.
    static QImage trayImage(const StatusItemView &view, int size, QIcon::Mode mode = QIcon::Normal)
    {
        return view.trayIcon()->icon().pixmap(QSize(size, size), 1.0, mode).toImage();
    }

private slots:
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        m_output = QStringLiteral(QUORVEL_BINARY_DIR) + QStringLiteral("/test-output/tst_statusitemview");
        // mkpath also succeeds when the folder is already there, so repeated runs do not fail
        // here.
        QVERIFY(QDir().mkpath(m_output));
    }

    void everyPictureExistsInBothThemes()
    {
        // Four pictures in two themes: eight renders, each of which must be non-null and not fully
        // transparent.
        for (const StatusIcon::Theme theme : { StatusIcon::Theme::Light, StatusIcon::Theme::Dark }) {
            for (const QString &name : { QVStatusMenu::pictureDisconnected, QVStatusMenu::pictureConnected,
                     QVStatusMenu::pictureCounter, QVStatusMenu::pictureHighlighted }) {
                const QImage image = StatusIcon::render(name, QString(), theme, 32);
                QVERIFY2(!image.isNull() && hasVisiblePixels(image), qPrintable(StatusIcon::picturePath(name, theme)));
            }
        }
        // An unknown or empty picture name gives a null image, not a fallback picture.
        QVERIFY(StatusIcon::render(QStringLiteral("nosuchpicture"), QString(), StatusIcon::Theme::Light, 32).isNull());
        QVERIFY(StatusIcon::render(QString(), QString(), StatusIcon::Theme::Light, 32).isNull());
    }

    void themeFollowsThePanel()
    {
        // A window colour of 0x20 grey maps to Dark and 0xef grey to Light.
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        QCOMPARE(StatusIcon::themeForPalette(dark), StatusIcon::Theme::Dark);
        QPalette light;
        light.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
        QCOMPARE(StatusIcon::themeForPalette(light), StatusIcon::Theme::Light);
    }

    void showsTheModel()
    {
        QVStatusMenu model;
        QMenu menu;
        QAction *connection = menu.addAction(QStringLiteral("Call monitor"));
        StatusItemView view(model);
        // Attaching the action makes it checkable, so the connection state can show as a tick.
        view.setConnectionEntry(connection);
        QVERIFY(connection->isCheckable());

        // Nothing in the tray until the item is put there.
        model.setStatusItemTitle(QStringLiteral("4"));
        // A title set before the item is allocated does not make the icon visible.
        QVERIFY(!view.trayIcon()->isVisible());

        QVERIFY(model.alloc_status_item(&menu));
        QVERIFY(view.trayIcon()->isVisible());
        QCOMPARE(view.trayIcon()->contextMenu(), &menu);
        const QString notSetUp = QStringLiteral("Quorvel: no router set up yet");
        // No location is set up in this test, so the tool tip has only the not-set-up line.
        QCOMPARE(view.trayIcon()->toolTip(), notSetUp);
        // Kept to check below that the connected state with a counter changes the picture.
        const QImage plain = trayImage(view, 32);
        QVERIFY(hasVisiblePixels(plain));

        model.setStatusItemState(true);
        QVERIFY(connection->isChecked());
        model.setStatusItemTitle(QStringLiteral("12"));
        // A nonzero title adds a second tool-tip line, here "12 new calls".
        QCOMPARE(view.trayIcon()->toolTip(), notSetUp + QStringLiteral("\n12 new calls"));
        QVERIFY(trayImage(view, 32) != plain);
        // The highlighted picture is the icon's selected mode.
        QVERIFY(trayImage(view, 32, QIcon::Selected) != trayImage(view, 32));

        model.setStatusItemState(false);
        QVERIFY(!connection->isChecked());
        // Going offline keeps the counter line; only the title "0" removes it.
        QCOMPARE(view.trayIcon()->toolTip(), notSetUp + QStringLiteral("\n12 new calls"));
        model.setStatusItemTitle(QStringLiteral("0"));
        QCOMPARE(view.trayIcon()->toolTip(), notSetUp);

        // Releasing the item hides the icon again.
        model.release_status_item();
        QVERIFY(!view.trayIcon()->isVisible());
    }

    // The tool tip names the state, and the router by the location's name and address.
    void toolTipNamesTheState_data()
    {
        using StatusToolTip::State;
        // States are kept as int in the table and cast back to StatusToolTip::State in
        // toolTipNamesTheState.
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("newCalls");
        QTest::addColumn<QString>("text");
        QTest::newRow("not set up") << int(State::NotSetUp) << QString() << QString()
                                    << QStringLiteral("Quorvel: no router set up yet");
        QTest::newRow("connected") << int(State::Connected) << QStringLiteral("Home") << QString()
                                   << QStringLiteral("Quorvel: connected to Home (fritz.box)");
        // When the name equals the host, the host is not repeated in brackets.
        QTest::newRow("connected, named after its address") << int(State::Connected) << QStringLiteral("fritz.box")
                                                            << QString() << QStringLiteral("Quorvel: connected to fritz.box");
        // Without a name only the host is shown.
        QTest::newRow("unnamed, not reachable") << int(State::NotReachable) << QString() << QString()
                                                << QStringLiteral("Quorvel: fritz.box not reachable");
        QTest::newRow("password refused") << int(State::PasswordRefused) << QStringLiteral("Home") << QString()
                                          << QStringLiteral("Quorvel: Home (fritz.box) refused the password");
        QTest::newRow("login answer unreadable") << int(State::LoginUnreadable) << QStringLiteral("Home") << QString()
                                                 << QStringLiteral("Quorvel: the answer of Home (fritz.box) to the login could not be read");
        QTest::newRow("certificate changed") << int(State::CertificateChanged) << QStringLiteral("Home") << QString()
                                             << QStringLiteral("Quorvel: Home (fritz.box) showed a changed certificate; the connection was refused");
        QTest::newRow("keyring missing") << int(State::KeyringMissing) << QStringLiteral("Home") << QString()
                                         << QStringLiteral("Quorvel: no keyring to read the password for Home (fritz.box)");
        QTest::newRow("keyring refused") << int(State::KeyringRefused) << QStringLiteral("Home") << QString()
                                         << QStringLiteral("Quorvel: the keyring stayed locked and refused the password for Home (fritz.box)");
        // The location's name may be the router's own: a direction control in it shows nothing.
        QTest::newRow("name with a direction control") << int(State::Connected) << QStringLiteral("Ho\u202Eme") << QString()
                                                       << QStringLiteral("Quorvel: connected to Home (fritz.box)");
        // The new-calls count becomes a second line after the state line.
        QTest::newRow("call monitor off, new calls") << int(State::CallMonitorOff) << QStringLiteral("Home")
                                                     << QStringLiteral("3")
                                                     << QStringLiteral("Quorvel: Home (fritz.box), call monitor off\n3 new calls");
    }

    void toolTipNamesTheState()
    {
        QFETCH(int, state);
        QFETCH(QString, name);
        QFETCH(QString, newCalls);
        QFETCH(QString, text);
        StatusToolTip::Facts facts;
        facts.state = static_cast<StatusToolTip::State>(state);
        facts.locationName = name;
        // The host is the same for every row, so each expected text carries fritz.box.
        facts.host = QStringLiteral("fritz.box");
        facts.newCalls = newCalls;
        QCOMPARE(StatusToolTip::text(facts), text);
    }

    // An import or a login announces itself on its own thread; the tray is only touched on the
    // main thread.
    void toolTipRefreshedOnTheMainThread()
    {
        QVStatusMenu model;
        QMenu menu;
        std::atomic<int> asked { 0 };
        std::atomic<int> elsewhere { 0 };
        // The third argument supplies the tool-tip text; it counts every call and each call made
        // off the main thread, and returns "tip N" so the shown tip tells which call produced it.
        StatusItemView view(model, nullptr, [&](const QString &) {
            ++asked;
            if (QThread::currentThread() != qApp->thread())
                ++elsewhere;
            return QStringLiteral("tip %1").arg(asked.load());
        });
        QVERIFY(model.alloc_status_item(&menu));
        const int before = asked.load();
        // The notification is posted from a separate thread and joined first, so the post has
        // returned before the wait begins.
        std::thread import([] { NotificationCenter::defaultCenter().post(QStringLiteral("RELOADCALLINGLIST")); });
        import.join();
        // QTRY_VERIFY spins the event loop, letting a refresh queued to the main thread run.
        QTRY_VERIFY(asked.load() > before);
        QCOMPARE(elsewhere.load(), 0);
        // The tray shows the text of the latest call.
        QCOMPARE(view.trayIcon()->toolTip(), QStringLiteral("tip %1").arg(asked.load()));
        model.release_status_item();
    }

    // The state as the current location, its login and the call monitor give it.
    void toolTipFollowsTheLocation()
    {
        MemoryKeyring keyring;
        // An in-memory keyring replaces the shared one; it is cleared before the end, since this
        // local object goes away when the test returns.
        Keyring::setShared(&keyring);
        UserDefaults::standard().resetDomain();
        QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
        StreamListener listener;
        const auto state = [&listener] { return StatusToolTip::current(listener, QString()).state; };
        // With no location saved, the state is NotSetUp.
        QCOMPARE(state(), StatusToolTip::State::NotSetUp);

        auto location = QVPreferences::initWithProfileID(1);
        location->setUid(QStringLiteral("TOOLTIP-LOCATION"));
        location->setLocationName(QStringLiteral("Home"));
        location->setHostName(QStringLiteral("127.0.0.1"));
        location->setPassWord(QStringLiteral("secret"));
        location->setUseCallmonitor(true);
        QVERIFY(location->save());
        // The location counts as current both through the stored uid and through the manager.
        UserDefaults::standard().setValue(QStringLiteral("CurrentLocation"), location->uid());
        manager.setLocations({ location });
        manager.setCurrentPreferences(location);

        // The tray follows at once when a state change is announced.
        QVStatusMenu model;
        QMenu menu;
        StatusItemView view(model);
        QVERIFY(model.alloc_status_item(&menu));
        // The feed is not connected: the router does not answer it.
        QCOMPARE(state(), StatusToolTip::State::NotReachable);
        QCOMPARE(view.trayIcon()->toolTip(), QStringLiteral("Quorvel: Home (127.0.0.1) not reachable"));
        // The state changes at once, but the tray follows only once ADDSTATUSBAR is posted, hence
        // the QTRY_COMPARE below.
        location->setLoginError(true);
        QCOMPARE(state(), StatusToolTip::State::PasswordRefused);
        NotificationCenter::defaultCenter().post(QStringLiteral("ADDSTATUSBAR"));
        QTRY_COMPARE(view.trayIcon()->toolTip(), QStringLiteral("Quorvel: Home (127.0.0.1) refused the password"));
        location->setLoginError(false);
        // With the login error cleared and the monitor off, CallMonitorOff is given even though
        // the listener is still not connected.
        location->setUseCallmonitor(false);
        QCOMPARE(state(), StatusToolTip::State::CallMonitorOff);

        model.release_status_item();
        // The manager is emptied and the keyring pointer cleared, so later tests see neither this
        // location nor the soon destroyed keyring.
        manager.setLocations({});
        manager.setCurrentPreferences(nullptr);
        Keyring::setShared(nullptr);
    }

    // The password is read from the keyring when first needed (the login), not for the tool tip;
    // once it was asked for, a keyring that did not answer shows in the tray.
    void toolTipTellsTheKeyringOnceAsked()
    {
        MemoryKeyring keyring;
        Keyring::setShared(&keyring);
        UserDefaults::standard().resetDomain();
        QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
        auto stored = QVPreferences::initWithProfileID(1);
        stored->setUid(QStringLiteral("TOOLTIP-KEYRING"));
        stored->setLocationName(QStringLiteral("Home"));
        stored->setHostName(QStringLiteral("127.0.0.1"));
        stored->setPassWord(QStringLiteral("secret"));
        stored->setUseCallmonitor(true);
        QVERIFY(stored->save());
        UserDefaults::standard().setValue(QStringLiteral("CurrentLocation"), stored->uid());
        // A fresh object loaded by uid has not read its password yet, which passWordSourceIfRead
        // shows below as nullopt.
        const auto location = QVPreferences::initWithLocationUID(stored->uid());
        manager.setLocations({ location });
        manager.setCurrentPreferences(location);
        // The keyring is made unavailable only after the save, so the stored location is complete.
        keyring.setAvailable(false);

        QVStatusMenu model;
        QMenu menu;
        StatusItemView view(model);
        QVERIFY(model.alloc_status_item(&menu));
        // Uses the shared StreamListener instance rather than a local one.
        const auto state = [] { return StatusToolTip::current(StreamListener::sharedInstance(), QString()).state; };
        // Before the password is asked for, a missing keyring does not show; the state is still
        // NotReachable.
        QCOMPARE(state(), StatusToolTip::State::NotReachable);
        QCOMPARE(location->passWordSourceIfRead(), std::nullopt);

        // Reading the password from the unavailable keyring gives an empty string, and from then
        // on the state is KeyringMissing.
        QCOMPARE(location->passWord(), QString());
        QCOMPARE(state(), StatusToolTip::State::KeyringMissing);
        // Compared against currentText so the expected wording is not repeated here.
        QTRY_COMPARE(view.trayIcon()->toolTip(), StatusToolTip::currentText(QString()));

        model.release_status_item();
        manager.setLocations({});
        manager.setCurrentPreferences(nullptr);
        Keyring::setShared(nullptr);
    }

    // A login answer nobody can read says nothing about the password: the tool tip must not
    // send the user off to change a password the router never refused.
    void toolTipAfterALoginThatFailed_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("state");
        // Neither this nor the web page is a readable login answer; both map to LoginUnreadable,
        // not to a refused password.
        QTest::newRow("garbage") << QByteArray("\x01\x02 not a document") << int(StatusToolTip::State::LoginUnreadable);
        QTest::newRow("web page") << QByteArray("<!DOCTYPE html><html><body>Fehler</body></html>")
                                  << int(StatusToolTip::State::LoginUnreadable);
        // A well-formed session answer that grants no login maps to PasswordRefused.
        QTest::newRow("refusal") << QByteArray("<SessionInfo><SID>0000000000000000</SID><Challenge>1234abcd</Challenge>"
                                               "<BlockTime>0</BlockTime><Rights></Rights></SessionInfo>")
                                 << int(StatusToolTip::State::PasswordRefused);
    }

    void toolTipAfterALoginThatFailed()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, state);
        MemoryKeyring keyring;
        Keyring::setShared(&keyring);
        UserDefaults::standard().resetDomain();
        {
            // The fixture serves a fake router on a loopback address; started must be true before
            // it is used.
            testing::RouterFixture f(fakebox::FakeBox::processLoopbackAddress(14).toString());
            QVERIFY(f.started);
            // Every login request to the fake router is answered with this row's bytes.
            f.answerLoginResponsesWith(answer);
            f.location->setUid(QStringLiteral("TOOLTIP-LOGIN"));
            f.location->setLocationName(QStringLiteral("Home"));
            QVERIFY(f.location->save());
            UserDefaults::standard().setValue(QStringLiteral("CurrentLocation"), f.location->uid());
            QVPreferencesManager::sharedManager().setLocations({ f.location });
            // Runs the login attempt whose outcome StatusToolTip::current then reads.
            f.session().currentSessionIDUsePreferences(f.location);
            StreamListener listener;
            QCOMPARE(int(StatusToolTip::current(listener, QString()).state), state);
            // Emptied inside the scope, before the fixture and its location are destroyed.
            QVPreferencesManager::sharedManager().setLocations({});
        }
        Keyring::setShared(nullptr);
    }

    void screenshots()
    {
        struct Case
        {
            const char *file;
            bool connected;
            QString title;
        };
        // Six states; counter-disconnected checks how a counter looks while offline.
        const QList<Case> cases { { "disconnected", false, QString() }, { "connected", true, QString() },
            { "counter-3", true, QStringLiteral("3") }, { "counter-12", true, QStringLiteral("12") },
            { "counter-128", true, QStringLiteral("128") }, { "counter-disconnected", false, QStringLiteral("5") } };
        const QList<int> sizes { 16, 22, 32, 64 };

        for (const StatusIcon::Theme theme : { StatusIcon::Theme::Light, StatusIcon::Theme::Dark }) {
            const QString themeName
                = theme == StatusIcon::Theme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
            // One sheet per theme: a row per state, a column per size, on a panel-like background.
            const int cell = 72;
            // One column per size plus one for the highlighted picture, one row per case: 5×72 =
            // 360 by 6×72 = 432 pixels.
            QImage sheet(cell * (sizes.size() + 1), cell * static_cast<int>(cases.size()), QImage::Format_ARGB32);
            // Filled with a panel-like colour so transparent parts look as they would in a tray.
            sheet.fill(theme == StatusIcon::Theme::Dark ? QColor(0x2b, 0x2b, 0x2b) : QColor(0xf0, 0xf0, 0xf0));
            QPainter painter(&sheet);

            for (int row = 0; row < cases.size(); ++row) {
                const Case &c = cases.at(row);
                QVStatusMenu model;
                QMenu menu;
                StatusItemView view(model);
                view.setTheme(theme);
                QVERIFY(model.alloc_status_item(&menu));
                // The counter first: a later "not connected" then shows over it.
                model.setStatusItemTitle(c.title);
                model.setStatusItemState(c.connected);

                const QImage large = trayImage(view, 64);
                QVERIFY(hasVisiblePixels(large));
                // For example light-counter-12.png in the output folder.
                const QString file = m_output + QLatin1Char('/') + themeName + QLatin1Char('-') + QLatin1String(c.file)
                    + QStringLiteral(".png");
                QVERIFY2(large.save(file), qPrintable(file));

                for (int col = 0; col < sizes.size(); ++col) {
                    const int size = sizes.at(col);
                    // Centres each picture in its cell: size 16 in column 0, row 1 lands at x =
                    // (72 − 16) / 2 = 28 and y = 72 + 28 = 100.
                    const QPoint at(col * cell + (cell - size) / 2, row * cell + (cell - size) / 2);
                    painter.drawImage(at, trayImage(view, size));
                }
                const int size = 32;
                // A blue square inset by 4 pixels in the last column (x = 4 × 72 + 4 = 292, 64
                // pixels wide) stands in for a highlighted tray entry.
                painter.fillRect(
                    QRect(sizes.size() * cell + 4, row * cell + 4, cell - 8, cell - 8), QColor(0x30, 0x6e, 0xd8));
                painter.drawImage(QPoint(sizes.size() * cell + (cell - size) / 2, row * cell + (cell - size) / 2),
                    trayImage(view, size, QIcon::Selected));
            }
            // Painting is ended before the sheet is saved, so everything drawn is in the file.
            painter.end();
            const QString file = m_output + QStringLiteral("/sheet-") + themeName + QStringLiteral(".png");
            QVERIFY2(sheet.save(file), qPrintable(file));
        }
    }
};

QTEST_MAIN(TestStatusItemView)
#include "tst_statusitemview.moc"
