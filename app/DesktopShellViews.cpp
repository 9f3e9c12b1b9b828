#include "DesktopShellViews.h"

#include "LauncherEntry.h"
#include "LocalizedStrings.h"
#include "StatusIcon.h"
#include "UserNotificationCenter.h"

#include <QApplication>
#include <QMenu>
#include <QWidget>

namespace quorvel {

DesktopShellViews::DesktopShellViews(QMenu *statusMenu, QObject *parent)
    : QObject(parent), m_statusMenu(statusMenu)
{
    m_frontTimer.setSingleShot(true);
    m_frontTimer.setInterval(frontDelayMs);
    connect(&m_frontTimer, &QTimer::timeout, this, &DesktopShellViews::bringToFront);
    m_bubbleRetry.setInterval(bubbleRetryMs);
    connect(&m_bubbleRetry, &QTimer::timeout, this, &DesktopShellViews::retryBubble);
    m_bubbleTimeout.setSingleShot(true);
    m_bubbleTimeout.setInterval(bubbleShownMs);
    connect(&m_bubbleTimeout, &QTimer::timeout, this, &DesktopShellViews::closeWelcomeBubble);
}

void DesktopShellViews::setTrayFrame(std::function<QRect()> trayFrame)
{
    m_trayFrame = std::move(trayFrame);
}

DesktopShellViews::~DesktopShellViews()
{
    delete m_bubble;
}

QObject *DesktopShellViews::statusMenu()
{
    return m_statusMenu;
}

bool DesktopShellViews::isTrayAvailable() const
{
    return StatusIcon::isTrayAvailable();
}

void DesktopShellViews::setShowDockIcon(bool show)
{
    m_dockIconShown = show;
    // The badge belongs to the dock icon: without one the count stays hidden.
    LauncherEntry::setBadgeAllowed(show);
    // Once the dock presence is set up, come to the front, so the user sees the program started.
    if (show)
        m_frontTimer.start();
}

bool DesktopShellViews::bringToFront()
{
    QWidget *focus = QApplication::activeWindow();
    bool any = false;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip
            || window == m_bubble)
            continue;
        // A minimised window is still "visible" to Qt; raising it alone leaves it in the taskbar.
        if (window->isMinimized())
            window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->raise();
        any = true;
        if (!focus || focus->isMinimized())
            focus = window;
    }
    if (focus)
        focus->activateWindow();
    return any;
}

void DesktopShellViews::showWelcomeBubble(const QRect &statusFrame)
{
    closeWelcomeBubble();
    if (WelcomeBubble::isTrayPosition(statusFrame)) {
        showBubbleAt(statusFrame);
        return;
    }
    if (!m_trayFrame) {
        notifyWelcome();
        return;
    }
    // A tray embeds a new icon a moment after it appears; until then its position is unknown.
    m_bubbleTries = 0;
    m_bubbleRetry.start();
}

void DesktopShellViews::retryBubble()
{
    const QRect frame = m_trayFrame ? m_trayFrame() : QRect();
    if (WelcomeBubble::isTrayPosition(frame)) {
        m_bubbleRetry.stop();
        showBubbleAt(frame);
    } else if (++m_bubbleTries >= bubbleRetries) {
        m_bubbleRetry.stop();
        notifyWelcome();
    }
}

void DesktopShellViews::notifyWelcome()
{
    UserNotificationCenter &notifications = UserNotificationCenter::defaultCenter();
    if (!notifications.isAvailable()) {
        // Nowhere else to say it: the bubble in the corner of the panel.
        showBubbleAt(QRect());
        return;
    }
    UserNotification welcome;
    welcome.title = tr_(QStringLiteral("welcomeNotificationTitle"));
    welcome.informativeText = tr_(QStringLiteral("welcomeNotificationText"));
    notifications.deliverNotification(welcome);
}

void DesktopShellViews::showBubbleAt(const QRect &statusFrame)
{
    auto *bubble = new WelcomeBubble();
    bubble->setAttribute(Qt::WA_DeleteOnClose);
    connect(bubble, &WelcomeBubble::closeRequested, this, &DesktopShellViews::welcomeBubbleCloseRequested);
    // Without a position (and without notifications) the bubble goes to the panel's corner.
    bubble->placeAt(statusFrame.isEmpty() ? QRect() : statusFrame);
    m_bubble = bubble;
    bubble->show();
    // Some window managers place a new tool window themselves; where it goes is ours.
    bubble->move(bubble->currentPlacement().geometry.topLeft());
    bubble->raise();
    // Shown without the focus, it goes by itself after a while or as soon as the user turns to
    // any of Quorvel's windows.
    m_bubbleTimeout.start();
    qApp->installEventFilter(this);
}

void DesktopShellViews::closeWelcomeBubble()
{
    m_bubbleRetry.stop();
    m_bubbleTimeout.stop();
    qApp->removeEventFilter(this);
    if (m_bubble)
        m_bubble->close();
    m_bubble = nullptr;
}

bool DesktopShellViews::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::Wheel) && m_bubble
        && watched->isWidgetType()) {
        // Clicks on the bubble itself are its own to answer.
        if (static_cast<QWidget *>(watched)->window() != m_bubble)
            QTimer::singleShot(0, this, &DesktopShellViews::closeWelcomeBubble);
    }
    return QObject::eventFilter(watched, event);
}

bool DesktopShellViews::isWelcomeBubbleShown() const
{
    // Still waiting for the icon's position counts: opening the menu makes the bubble moot.
    return (m_bubble && m_bubble->isVisible()) || m_bubbleRetry.isActive();
}

} // namespace quorvel
