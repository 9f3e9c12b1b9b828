#include "DesktopShellViews.h"

#include "LauncherEntry.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

namespace quorvel {

DesktopShellViews::DesktopShellViews(QMenu *statusMenu, QObject *parent)
    : QObject(parent), m_statusMenu(statusMenu)
{
    m_frontTimer.setSingleShot(true);
    m_frontTimer.setInterval(frontDelayMs);
    connect(&m_frontTimer, &QTimer::timeout, this, &DesktopShellViews::bringToFront);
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
    return QSystemTrayIcon::isSystemTrayAvailable();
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

void DesktopShellViews::bringToFront()
{
    QWidget *focus = QApplication::activeWindow();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowType() == Qt::Popup)
            continue;
        window->raise();
        if (!focus)
            focus = window;
    }
    if (focus)
        focus->activateWindow();
}

void DesktopShellViews::showWelcomeBubble(const QRect &statusFrame)
{
    closeWelcomeBubble();
    auto *bubble = new WelcomeBubble();
    bubble->setAttribute(Qt::WA_DeleteOnClose);
    connect(bubble, &WelcomeBubble::closeRequested, this, &DesktopShellViews::welcomeBubbleCloseRequested);
    // A tray without a position gives an empty frame: the bubble then goes to the corner of the
    // screen nearest the panel.
    bubble->placeAt(statusFrame.isEmpty() ? QRect() : statusFrame);
    m_bubble = bubble;
    bubble->show();
    // Some window managers place a new tool window themselves; where it goes is ours.
    bubble->move(bubble->currentPlacement().geometry.topLeft());
    bubble->raise();
    bubble->activateWindow();
}

void DesktopShellViews::closeWelcomeBubble()
{
    if (m_bubble)
        m_bubble->close();
    m_bubble = nullptr;
}

bool DesktopShellViews::isWelcomeBubbleShown() const
{
    return m_bubble && m_bubble->isVisible();
}

} // namespace quorvel
