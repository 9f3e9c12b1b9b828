#pragma once

#include "PanelTheme.h"

#include <QObject>
#include <QPointer>

class QAction;
class QSystemTrayIcon;

namespace quorvel {

class QVStatusMenu;

// Shows the status item model in the tray: its picture with the counter drawn on as a badge,
// the counter repeated in the tooltip, and the model's menu.
class StatusItemView final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusItemView)

public:
    explicit StatusItemView(QVStatusMenu &model, QObject *parent = nullptr);
    ~StatusItemView() override;

    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // The status menu's entry that is ticked while the call monitor is connected.
    void setConnectionEntry(QAction *entry);
    StatusIcon::Theme theme() const { return m_panel.theme(); }
    // Follows the panel's colours unless a theme is set here (tests).
    void setTheme(StatusIcon::Theme theme);

private:
    void refresh();

    QVStatusMenu &m_model;
    QSystemTrayIcon *m_tray = nullptr;
    QPointer<QAction> m_connectionEntry;
    PanelTheme m_panel;
};

} // namespace quorvel
