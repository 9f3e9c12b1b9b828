#include "StatusItemView.h"

#include "NotificationCenter.h"
#include "QVStatusMenu.h"
#include "StatusToolTip.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>

namespace quorvel {

StatusItemView::StatusItemView(QVStatusMenu &model, QObject *parent, ToolTip toolTip)
    : QObject(parent), m_model(model), m_tray(new QSystemTrayIcon(this)), m_toolTip(std::move(toolTip))
{
    if (!m_toolTip) {
        m_toolTip = &StatusToolTip::currentText;
    }
    // What the tool tip names changes with the call monitor, a login, an import, a new location
    // or the keyring's answer for the router password; each of these announces itself, imports
    // and logins on their own threads: the tray changes on this object's (the main) thread.
    for (const char *name : { "CALLMONITORSTATUS", "ACTIVATESETTINGS", "RELOADCALLINGLIST", "REFRESHLOCATIONSMENU",
             "ADDSTATUSBAR", "ROUTERPASSWORDREAD" })
        NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(name), this, [this](QObject *) {
            QMetaObject::invokeMethod(this, &StatusItemView::refreshToolTip, Qt::QueuedConnection);
        });

    connect(&m_panel, &PanelTheme::changed, this, &StatusItemView::refresh);

    connect(&m_model, &QVStatusMenu::statusItemChanged, this, &StatusItemView::refresh);
    connect(&m_model, &QVStatusMenu::connectionEntryCheckedChanged, this, [this](bool checked) {
        if (m_connectionEntry)
            m_connectionEntry->setChecked(checked);
    });
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        answerClick(*m_tray, qobject_cast<QMenu *>(m_model.theMenu()), reason, m_primaryAction);
    });
    m_model.setFrameProvider([this] { return m_tray->geometry(); });
    refresh();
}

StatusItemView::~StatusItemView()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    m_model.setFrameProvider({});
}

void StatusItemView::setConnectionEntry(QAction *entry)
{
    m_connectionEntry = entry;
    if (entry) {
        entry->setCheckable(true);
        entry->setChecked(m_model.connectionEntryChecked());
    }
}

void StatusItemView::setTheme(StatusIcon::Theme theme)
{
    m_panel.setTheme(theme);
}

void StatusItemView::refresh()
{
    const auto item = m_model.statusItem();
    if (!m_model.isInStatusBar() || !item) {
        m_tray->hide();
        return;
    }
    m_tray->setIcon(StatusIcon::icon(item->image, item->alternateImage, item->title, m_panel.theme()));
    refreshToolTip();
    auto *menu = qobject_cast<QMenu *>(m_model.theMenu());
    if (m_tray->contextMenu() != menu)
        m_tray->setContextMenu(menu);
    m_tray->show();
    StatusIcon::keepTraySlotsSquare();
    m_panel.lookAtTraySlot([this] { return m_tray->geometry(); });
}

StatusItemView::Answer StatusItemView::answerFor(int reason, bool statusNotifier, bool pointerKnown)
{
    if (!statusNotifier) {
        // Our own XEmbed icon: Qt shows the menu for the right button itself; a click opens it
        // too, at the item, as a menu-bar item does.
        return reason == QSystemTrayIcon::Trigger ? Answer::MenuAtItem : Answer::None;
    }
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return Answer::PrimaryAction;
    case QSystemTrayIcon::Context:
        // Asked only by panels that do not draw the exported menu themselves. A menu of ours
        // can be placed only where the pointer is known; on Wayland a menu without a parent
        // window would open as a window of its own, so the program's face comes up instead,
        // whose menu bar holds the same commands.
        return pointerKnown ? Answer::MenuAtPointer : Answer::PrimaryAction;
    default:
        return Answer::None;
    }
}

void StatusItemView::answerClick(QSystemTrayIcon &tray, QMenu *menu, int reason, const std::function<void()> &primary)
{
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    // Under XWayland the X server sees the pointer only over X windows, never over the panel.
    const bool xwayland = x11 && (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
                                     || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"));
    switch (answerFor(reason, StatusIcon::isStatusNotifierTray(), x11 && !xwayland)) {
    case Answer::MenuAtItem:
        if (menu)
            menu->popup(menuPositionAtItem(tray.geometry(), menu->sizeHint()));
        break;
    case Answer::MenuAtPointer:
        if (menu)
            menu->popup(QCursor::pos());
        break;
    case Answer::PrimaryAction:
        if (primary)
            primary();
        break;
    case Answer::None:
        break;
    }
}

QPoint StatusItemView::menuPositionAtItem(const QRect &item, const QSize &menu)
{
    if (!item.isValid())
        return QCursor::pos();
    QScreen *screen = QGuiApplication::screenAt(item.center());
    const QRect area = screen ? screen->geometry() : QRect();
    // Below an item in the upper half of the screen, above one in the lower half; QMenu keeps
    // itself on the screen sideways.
    if (area.isValid() && item.center().y() > area.center().y())
        return QPoint(item.left(), item.top() - menu.height());
    return item.bottomLeft() + QPoint(0, 1);
}

void StatusItemView::refreshToolTip()
{
    const auto item = m_model.statusItem();
    m_tray->setToolTip(m_toolTip(item ? item->title : QString()));
}

} // namespace quorvel
