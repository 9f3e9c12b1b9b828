#pragma once

#include "PanelTheme.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QSystemTrayIcon;

namespace quorvel {

class QVStatusMenu;

// Shows the status item model in the tray: its picture with the counter drawn on as a badge,
// the program's state and the counter in the tool tip, and the model's menu.
class StatusItemView final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusItemView)

public:
    // The tool tip for a count of new calls ("" for none).
    using ToolTip = std::function<QString(const QString &newCalls)>;

    // Without a tool tip, the state of the current location and the shared call monitor.
    explicit StatusItemView(QVStatusMenu &model, QObject *parent = nullptr, ToolTip toolTip = {});
    ~StatusItemView() override;

    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // The status menu's entry that is ticked while the call monitor is connected.
    void setConnectionEntry(QAction *entry);
    StatusIcon::Theme theme() const { return m_panel.theme(); }
    // Follows the panel's colours unless a theme is set here (tests).
    void setTheme(StatusIcon::Theme theme);

    // Asks for the tool tip again (the state it names changed).
    void refreshToolTip();

private:
    void refresh();

    QVStatusMenu &m_model;
    QSystemTrayIcon *m_tray = nullptr;
    QPointer<QAction> m_connectionEntry;
    ToolTip m_toolTip;
    PanelTheme m_panel;
};

} // namespace quorvel
