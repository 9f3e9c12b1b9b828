#pragma once

#include "ShellViews.h"
#include "WelcomeBubble.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace quorvel {

// The shell's window-system steps on a Linux desktop: the tray for the status item, the
// launcher badge as the dock icon, raise-and-activate to come to the front, and the first-start
// welcome bubble below the tray icon.
class DesktopShellViews final : public QObject, public ShellViews
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopShellViews)

public:
    // The status menu is not owned.
    explicit DesktopShellViews(QMenu *statusMenu, QObject *parent = nullptr);
    ~DesktopShellViews() override;

    QObject *statusMenu() override;
    bool isTrayAvailable() const override;
    void setShowDockIcon(bool show) override;
    bool bringToFront() override;
    void showWelcomeBubble(const QRect &statusFrame) override;
    void closeWelcomeBubble() override;
    bool isWelcomeBubbleShown() const override;

    bool isDockIconShown() const { return m_dockIconShown; }
    WelcomeBubble *welcomeBubble() const { return m_bubble; }
    // Where the tray shows the status item now (the icon's frame on the screen); asked again
    // while the tray has not placed it.
    void setTrayFrame(std::function<QRect()> trayFrame);
    // How long the bubble stays by itself (bubbleShownMs unless a test says otherwise).
    void setWelcomeBubbleTimeout(int ms) { m_bubbleTimeout.setInterval(ms); }
    // The bubble waits for the icon's position.
    bool isWelcomeBubblePending() const { return m_bubbleRetry.isActive(); }

    // The pause between showing the dock icon and coming to the front.
    static constexpr int frontDelayMs = 500;
    // How often, and how many times, the icon's position is asked for.
    static constexpr int bubbleRetryMs = 250;
    static constexpr int bubbleRetries = 20;
    // How long the bubble stays when nothing closes it before.
    static constexpr int bubbleShownMs = 8000;

protected:
    // While the bubble shows: a click or a key in any other window of the program closes it.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The bubble's close button was pressed (the bubble is still shown).
    void welcomeBubbleCloseRequested();

private:
    void showBubbleAt(const QRect &trayFrame);
    void retryBubble();
    // The welcome as a notification, where no bubble can point at the icon.
    void notifyWelcome();

    QPointer<QMenu> m_statusMenu;
    bool m_dockIconShown = false;
    QPointer<WelcomeBubble> m_bubble;
    QTimer m_frontTimer;
    std::function<QRect()> m_trayFrame;
    QTimer m_bubbleRetry;
    QTimer m_bubbleTimeout;
    int m_bubbleTries = 0;
};

} // namespace quorvel
