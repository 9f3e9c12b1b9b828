#include "DesktopShellViews.h"
#include "LauncherEntry.h"
#include "LocalizedStrings.h"

#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

using namespace quorvel;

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
        QCOMPARE(views.isTrayAvailable(), QSystemTrayIcon::isSystemTrayAvailable());
    }

    void dockIconAllowsTheBadge()
    {
        DesktopShellViews views(nullptr);
        views.setShowDockIcon(false);
        QVERIFY(!views.isDockIconShown());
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
        QVERIFY(QTest::qWaitForWindowExposed(&closed));
        closed.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &closed);
        closed.hide();

        DesktopShellViews views(nullptr);
        views.setShowDockIcon(true);
        // After the pause the visible window comes up and takes the focus; hidden ones stay hidden.
        QTRY_COMPARE(QApplication::activeWindow(), &shown);
        QVERIFY(!hidden.isVisible());
        QVERIFY(!closed.isVisible());
    }

    void welcomeBubbleBelowTheTrayIcon()
    {
        DesktopShellViews views(nullptr);
        QSignalSpy closeRequested(&views, &DesktopShellViews::welcomeBubbleCloseRequested);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect trayIcon(available.center().x(), available.top(), 24, 24);

        views.showWelcomeBubble(trayIcon);
        QVERIFY(views.isWelcomeBubbleShown());
        WelcomeBubble *bubble = views.welcomeBubble();
        QVERIFY(bubble);
        QVERIFY(bubble->currentPlacement().arrowUp);
        QVERIFY(bubble->currentPlacement().arrowTip().y() > trayIcon.bottom());

        // Its button asks the controller; closing is the controller's call.
        bubble->closeButton()->click();
        QCOMPARE(closeRequested.count(), 1);
        QVERIFY(views.isWelcomeBubbleShown());
        views.closeWelcomeBubble();
        QVERIFY(!views.isWelcomeBubbleShown());
        QTRY_VERIFY(!views.welcomeBubble());
    }

    void welcomeBubbleWithoutTrayPosition()
    {
        DesktopShellViews views(nullptr);
        views.showWelcomeBubble(QRect(0, 0, 0, 0));
        QVERIFY(views.isWelcomeBubbleShown());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect bubble = views.welcomeBubble()->geometry();
        QVERIFY(available.contains(bubble));
        QVERIFY(bubble.right() > available.center().x());
        QVERIFY(bubble.top() < available.center().y());
    }
};

QTEST_MAIN(TestDesktopShellViews)
#include "tst_desktopshellviews.moc"
