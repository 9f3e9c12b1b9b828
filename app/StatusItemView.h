#pragma once

#include "PanelTheme.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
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

    // What a click on a panel-drawn item does (a StatusNotifierItem's Activate): the panel shows
    // the item's exported menu on the other button; a click brings the program's face up.
    void setPrimaryAction(std::function<void()> action) { m_primaryAction = std::move(action); }

    // How the view answers a click of the tray (QSystemTrayIcon's reasons).
    enum class Answer { None, MenuAtItem, MenuAtPointer, PrimaryAction };
    // statusNotifier: the panel draws the item; pointerKnown: the pointer's position is ours to
    // know (X11, not XWayland).
    static Answer answerFor(int reason, bool statusNotifier, bool pointerKnown);
    // Answers a click of tray, whose menu is menu, on this desktop.
    static void answerClick(QSystemTrayIcon &tray, QMenu *menu, int reason, const std::function<void()> &primary);
    // Where a menu of size menu pops up below (or above) an XEmbed icon at item.
    static QPoint menuPositionAtItem(const QRect &item, const QSize &menu);

private:
    void refresh();

    QVStatusMenu &m_model;
    QSystemTrayIcon *m_tray = nullptr;
    QPointer<QAction> m_connectionEntry;
    ToolTip m_toolTip;
    std::function<void()> m_primaryAction;
    PanelTheme m_panel;
};

} // namespace quorvel
