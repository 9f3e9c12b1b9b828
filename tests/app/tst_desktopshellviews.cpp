/*
 * Tests DesktopShellViews on the offscreen platform: the tray check and status menu, the dock icon
 * switch that also gates LauncherEntry badges and raises windows, bringToFront, and the welcome
 * bubble. The bubble is placed below a tray icon rectangle; when that rectangle sits at the screen
 * origin the views keep asking the setTrayFrame callback, deliver a notification to the default
 * UserNotificationCenter if no real place turns up, and use the screen's top-right area when
 * notifications are unavailable. The bubble's button only emits welcomeBubbleCloseRequested;
 * closeWelcomeBubble does the closing, and tests connect the two themselves where needed.
 */
#include "DesktopShellViews.h"
#include "LauncherEntry.h"
#include "LocalizedStrings.h"
#include "UserNotificationCenter.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QMenu>
#include <QToolButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

using namespace quorvel;

namespace {

// Notifications kept instead of shown; "available" as the test says.
class RecordingNotifications final : public UserNotificationCenter
{
public:
    // Becomes the default center so the views' fallback notification lands in delivered; the
    // destructor unregisters it so no pointer to it outlives the test.
    explicit RecordingNotifications(bool available) : m_available(available) { setDefaultCenter(this); }
    ~RecordingNotifications() override { setDefaultCenter(nullptr); }
    bool isAvailable() const override { return m_available; }
    quint64 deliverNotification(const UserNotification &notification) override
    {
        delivered.append(notification);
        return quint64(delivered.size());
    }
    void removeDeliveredNotification(quint64) override {}
    void removeAllDeliveredNotifications() override {}

    QList<UserNotification> delivered;

private:
    bool m_available;
};

} // namespace

// The desktop side of the shell's start-up steps, on the offscreen platform.
class TestDesktopShellViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LocalizedStrings::setLanguage(QStringLiteral("en")); }

    void trayAndStatusMenu()
    {
        QMenu menu;
        DesktopShellViews views(&menu);
        QCOMPARE(views.statusMenu(), &menu);
        // Compared with Qt's own answer, since the tray depends on the platform.
        QCOMPARE(views.isTrayAvailable(), QSystemTrayIcon::isSystemTrayAvailable());
    }

    void dockIconAllowsTheBadge()
    {
        DesktopShellViews views(nullptr);
        views.setShowDockIcon(false);
        QVERIFY(!views.isDockIconShown());
        // Badges follow the dock icon: hidden means none allowed.
        QVERIFY(!LauncherEntry::isBadgeAllowed());
        views.setShowDockIcon(true);
        QVERIFY(views.isDockIconShown());
        QVERIFY(LauncherEntry::isBadgeAllowed());
    }

    void dockIconBringsTheWindowsToTheFront()
    {
        QWidget shown;
        QWidget hidden;
        QWidget closed;
        shown.show();
        closed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&closed, quorvel::test::hangMs));
        closed.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &closed);
        // closed was once active and then hidden, and hidden was never shown; neither may come
        // back.
        closed.hide();

        DesktopShellViews views(nullptr);
        views.setShowDockIcon(true);
        // After the pause the visible window comes up and takes the focus; hidden ones stay hidden.
        QTRY_COMPARE(QApplication::activeWindow(), &shown);
        QVERIFY(!hidden.isVisible());
        QVERIFY(!closed.isVisible());
    }

    void bringToFrontRestoresMinimisedWindows()
    {
        DesktopShellViews views(nullptr);
        // With no window open there is nothing to raise, so it returns false.
        QVERIFY2(!views.bringToFront(), "no window open");

        QWidget minimised;
        QWidget shown;
        minimised.show();
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown, quorvel::test::hangMs));
        minimised.showMinimized();
        QTRY_VERIFY(minimised.isMinimized());

        QVERIFY(views.bringToFront());
        QTRY_VERIFY(!minimised.isMinimized());
        QVERIFY(minimised.isVisible());
        QVERIFY(!shown.isMinimized());
    }

    void welcomeBubbleBelowTheTrayIcon()
    {
        DesktopShellViews views(nullptr);
        QSignalSpy closeRequested(&views, &DesktopShellViews::welcomeBubbleCloseRequested);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // A 24x24 icon at the top centre of the available area, where a top panel would hold the
        // tray.
        const QRect trayIcon(available.center().x(), available.top(), 24, 24);

        views.showWelcomeBubble(trayIcon);
        QVERIFY(views.isWelcomeBubbleShown());
        WelcomeBubble *bubble = views.welcomeBubble();
        QVERIFY(bubble);
        QVERIFY(bubble->currentPlacement().arrowUp);
        // The arrow points up and its tip lies below the icon, so the bubble hangs under it.
        QVERIFY(bubble->currentPlacement().arrowTip().y() > trayIcon.bottom());

        // Its button asks the controller; closing is the controller's call.
        bubble->closeButton()->click();
        QCOMPARE(closeRequested.count(), 1);
        // Still shown after the click: the signal alone closes nothing.
        QVERIFY(views.isWelcomeBubbleShown());
        views.closeWelcomeBubble();
        QVERIFY(!views.isWelcomeBubbleShown());
        // The bubble pointer may clear only once events are processed, hence QTRY.
        QTRY_VERIFY(!views.welcomeBubble());
    }

    // The bubble is a hint beside the assistant: it leaves the keyboard where it is and goes by
    // itself, on a click, or as soon as another window of the program is used.
    void welcomeBubbleTakesNoFocusAndGoes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("after a while") << QStringLiteral("time");
        QTest::newRow("click on the bubble") << QStringLiteral("click");
        QTest::newRow("key in another window") << QStringLiteral("key");
        QTest::newRow("click in another window") << QStringLiteral("other click");
    }

    void welcomeBubbleTakesNoFocusAndGoes()
    {
        QFETCH(QString, how);
        QWidget assistant;
        auto *field = new QLineEdit(&assistant);
        assistant.show();
        QVERIFY(QTest::qWaitForWindowExposed(&assistant, quorvel::test::hangMs));
        assistant.activateWindow();
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);

        DesktopShellViews views(nullptr);
        // Connected here so every way of leaving goes through the same request and close path.
        connect(&views, &DesktopShellViews::welcomeBubbleCloseRequested, &views, &DesktopShellViews::closeWelcomeBubble);
        // Long enough that only the "time" row sees it end by itself.
        views.setWelcomeBubbleTimeout(how == QStringLiteral("time") ? 200 : 60000);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        views.showWelcomeBubble(QRect(available.center().x(), available.top(), 24, 24));
        QPointer<WelcomeBubble> bubble = views.welcomeBubble();
        QVERIFY(bubble);
        QVERIFY(QTest::qWaitForWindowExposed(bubble.data(), quorvel::test::hangMs));
        // Window flag, attribute and both focus policies together keep the bubble from taking the
        // keyboard.
        QVERIFY(bubble->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(bubble->testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(bubble->focusPolicy(), Qt::NoFocus);
        QCOMPARE(bubble->closeButton()->focusPolicy(), Qt::NoFocus);
        // The offscreen platform activates every window it shows, whatever it asks; a window
        // system (X11) leaves the focus in the assistant.
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
            QTest::qWait(50);
            QCOMPARE(QApplication::focusWidget(), field);
            QCOMPARE(QApplication::activeWindow(), &assistant);
        }

        if (how == QStringLiteral("click"))
            QTest::mouseClick(bubble.data(), Qt::LeftButton, {}, QPoint(bubble->width() / 2, bubble->height() / 2));
        else if (how == QStringLiteral("key"))
            QTest::keyClick(field, Qt::Key_A);
        else if (how == QStringLiteral("other click"))
            QTest::mouseClick(field, Qt::LeftButton);
        QTRY_VERIFY(!views.isWelcomeBubbleShown());
        // The QPointer clears once the bubble widget is destroyed, not just hidden.
        QTRY_VERIFY(!bubble);
        // The key still reaches the field, so the bubble did not swallow it.
        if (how == QStringLiteral("key"))
            QCOMPARE(field->text(), QStringLiteral("a"));
    }

    // The tray embeds the icon a moment after it appears: until then the icon reports itself at
    // the screen's origin, and the bubble waits for its real place instead of pointing there.
    void welcomeBubbleWaitsForTheTrayToPlaceTheIcon()
    {
        RecordingNotifications notifications(true);
        DesktopShellViews views(nullptr);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect embedded(available.right() - 60, available.top(), 22, 22);
        int asked = 0;
        // Returns the origin rectangle for the first two calls and the embedded one from the
        // third, so the views must ask at least three times before placing the bubble.
        views.setTrayFrame([&] { return ++asked < 3 ? QRect(0, 0, 22, 22) : embedded; });

        views.showWelcomeBubble(QRect(0, 0, 22, 22));
        // Nothing is created at once while the icon still reports the origin.
        QVERIFY(!views.welcomeBubble());
        QVERIFY2(views.isWelcomeBubbleShown(), "a pending bubble counts as shown: the status menu closes it");
        QTRY_VERIFY(views.welcomeBubble());
        const QPoint tip = views.welcomeBubble()->currentPlacement().arrowTip();
        QVERIFY(tip.x() >= embedded.left() && tip.x() <= embedded.right());
        QVERIFY(tip.y() > embedded.bottom());
        // Once a real place is found, no notification is sent instead.
        QVERIFY(notifications.delivered.isEmpty());
    }

    void welcomeAsNotificationWhenThePositionStaysUnknown_data()
    {
        QTest::addColumn<bool>("trayFrame");
        // true gives a callback that always answers with the origin; false gives no callback at
        // all, with an empty rectangle to start.
        QTest::newRow("tray never places the icon") << true;
        QTest::newRow("no tray to ask") << false;
    }

    void welcomeAsNotificationWhenThePositionStaysUnknown()
    {
        QFETCH(bool, trayFrame);
        RecordingNotifications notifications(true);
        DesktopShellViews views(nullptr);
        if (trayFrame)
            views.setTrayFrame([] { return QRect(0, 0, 22, 22); });
        views.showWelcomeBubble(QRect());
        QTRY_COMPARE(notifications.delivered.size(), 1);
        QCOMPARE(notifications.delivered.first().title, tr_(QStringLiteral("welcomeNotificationTitle")));
        QVERIFY(!views.welcomeBubble());
        // After the notification fallback nothing is left waiting.
        QVERIFY(!views.isWelcomeBubblePending());
    }

    void welcomeBubbleInTheCornerWithoutNotifications()
    {
        RecordingNotifications notifications(false);
        DesktopShellViews views(nullptr);
        // A zero-size rectangle at the origin with notifications unavailable leaves only the
        // corner placement.
        views.showWelcomeBubble(QRect(0, 0, 0, 0));
        QVERIFY(views.isWelcomeBubbleShown());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect bubble = views.welcomeBubble()->geometry();
        QVERIFY(available.contains(bubble));
        // Right half and top half of the screen.
        QVERIFY(bubble.right() > available.center().x());
        QVERIFY(bubble.top() < available.center().y());
    }

    void openingTheMenuCancelsAWaitingBubble()
    {
        RecordingNotifications notifications(true);
        DesktopShellViews views(nullptr);
        views.setTrayFrame([] { return QRect(0, 0, 22, 22); });
        views.showWelcomeBubble(QRect());
        QVERIFY(views.isWelcomeBubblePending());
        views.closeWelcomeBubble();
        QVERIFY(!views.isWelcomeBubbleShown());
        // Three retry intervals, so a retry still running would have created a bubble or sent a
        // notification by now.
        QTest::qWait(3 * DesktopShellViews::bubbleRetryMs);
        QVERIFY(!views.welcomeBubble());
        QVERIFY(notifications.delivered.isEmpty());
    }
};

QTEST_MAIN(TestDesktopShellViews)
#include "tst_desktopshellviews.moc"
