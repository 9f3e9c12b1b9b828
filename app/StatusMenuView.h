#pragma once

#include "MenuEntry.h"
#include "ShellMenuModel.h"

#include <QIcon>
#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace quorvel {

// The status menu as a QMenu: the tray's menu, filled from the menu model. Each switch is one
// QAction and each submenu one QMenu, so another menu (the caller-list window's menu bar) can
// show the very same ones and they always agree. Used on the main thread only.
class StatusMenuView final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusMenuView)

public:
    explicit StatusMenuView(ShellMenuModel &model, QObject *parent = nullptr);
    ~StatusMenuView() override;

    // The status menu with its fixed items, the submenus and the switches.
    QMenu *menu() const { return m_menu.get(); }
    ShellMenuModel &model() const { return m_model; }
    QMenu *latestCallsMenu() const { return m_latestCalls; }
    QMenu *locationsMenu() const { return m_locations; }
    QMenu *extensionsMenu() const { return m_extensions; }
    QAction *wlanAction() const { return m_wlan; }
    // Ticked while the call monitor is connected (the status item's connection entry).
    QAction *callMonitorAction() const { return m_callMonitor; }
    QAction *remoteAction() const { return m_remote; }
    QAction *quitAction() const { return m_quit; }
    QAction *aboutAction() const { return m_about; }

    // A new application menu ("Quorvel") for a window's menu bar, owned by parent: the status
    // menu's window items, About and Quit, so the program can be reached without a tray.
    QMenu *applicationMenu(QWidget *parent);

    // The item that opens a window, by its text key ("menuCallerList", "menuPreferences", ...).
    QAction *windowAction(const QString &key) const;
    // Enables the window items whose windows are registered; the others say "not available yet".
    void refreshWindowItems();
    // The program's icon: the installed theme icon, else the built-in one.
    static QIcon applicationIcon();

    // The picture behind an entry's image name; a null icon for an unknown name.
    static QIcon pictureForName(const QString &name);
    // An entry's item text on one line: "title – subtitle", or the title alone.
    static QString textForEntry(const MenuEntry &entry);
    // The same in the status menu, whose latest calls show the subtitle under the title:
    // "title\nsubtitle".
    static QString twoLineText(const MenuEntry &entry);

private:
    using Choose = std::function<void(const MenuEntry &)>;
    using WindowCheck = std::function<bool()>;
    struct WindowItem
    {
        QAction *action;
        WindowCheck check;
    };

    void fill(QMenu *menu, const QList<MenuEntry> &entries, const Choose &choose);
    // Cuts the lines of menu's items to its width before it shows, once per filled item.
    void cutLinesWhenShown(QMenu *menu);
    QAction *addSwitch(const QString &key, ShellMenuModel::Switch which, void (ShellMenuModel::*toggle)());
    void applySwitch(ShellMenuModel::Switch which);
    QAction *actionFor(ShellMenuModel::Switch which) const;
    void showAboutPanel();

    ShellMenuModel &m_model;
    std::unique_ptr<QMenu> m_menu;
    QMenu *m_latestCalls = nullptr;
    QMenu *m_locations = nullptr;
    QMenu *m_extensions = nullptr;
    QAction *m_wlan = nullptr;
    QAction *m_callMonitor = nullptr;
    QAction *m_remote = nullptr;
    QAction *m_quit = nullptr;
    QAction *m_about = nullptr;
    QList<WindowItem> m_windowItems;
};

} // namespace quorvel
