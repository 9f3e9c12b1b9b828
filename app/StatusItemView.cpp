#include "StatusItemView.h"

#include "NotificationCenter.h"
#include "QVStatusMenu.h"
#include "StatusToolTip.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>

namespace quorvel {

StatusItemView::StatusItemView(QVStatusMenu &model, QObject *parent, ToolTip toolTip)
    : QObject(parent), m_model(model), m_tray(new QSystemTrayIcon(this)), m_toolTip(std::move(toolTip))
{
    if (!m_toolTip) {
        m_toolTip = &StatusToolTip::currentText;
    }
    // What the tool tip names changes with the call monitor, a login, an import or a new
    // location; each of these announces itself, imports and logins on their own threads: the
    // tray changes on this object's (the main) thread.
    for (const char *name :
        { "CALLMONITORSTATUS", "ACTIVATESETTINGS", "RELOADCALLINGLIST", "REFRESHLOCATIONSMENU", "ADDSTATUSBAR" })
        NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(name), this, [this](QObject *) {
            QMetaObject::invokeMethod(this, &StatusItemView::refreshToolTip, Qt::QueuedConnection);
        });

    connect(&m_panel, &PanelTheme::changed, this, &StatusItemView::refresh);

    connect(&m_model, &QVStatusMenu::statusItemChanged, this, &StatusItemView::refresh);
    connect(&m_model, &QVStatusMenu::connectionEntryCheckedChanged, this, [this](bool checked) {
        if (m_connectionEntry)
            m_connectionEntry->setChecked(checked);
    });
    // A click on the item opens its menu, as the right button does.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger)
            return;
        if (auto *menu = qobject_cast<QMenu *>(m_model.theMenu()))
            menu->popup(QCursor::pos());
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
}

void StatusItemView::refreshToolTip()
{
    const auto item = m_model.statusItem();
    m_tray->setToolTip(m_toolTip(item ? item->title : QString()));
}

} // namespace quorvel
