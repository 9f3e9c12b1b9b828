#pragma once

#include "ShellViews.h"
#include "WelcomeBubble.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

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
    void bringToFront() override;
    void showWelcomeBubble(const QRect &statusFrame) override;
    void closeWelcomeBubble() override;
    bool isWelcomeBubbleShown() const override;

    bool isDockIconShown() const { return m_dockIconShown; }
    WelcomeBubble *welcomeBubble() const { return m_bubble; }

    // The pause between showing the dock icon and coming to the front.
    static constexpr int frontDelayMs = 500;

signals:
    // The bubble's close button was pressed (the bubble is still shown).
    void welcomeBubbleCloseRequested();

private:
    QPointer<QMenu> m_statusMenu;
    bool m_dockIconShown = false;
    QPointer<WelcomeBubble> m_bubble;
    QTimer m_frontTimer;
};

} // namespace quorvel
