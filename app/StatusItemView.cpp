#include "StatusItemView.h"

#include "LocalizedStrings.h"
#include "QVStatusMenu.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>

namespace quorvel {

StatusItemView::StatusItemView(QVStatusMenu &model, QObject *parent)
    : QObject(parent), m_model(model), m_tray(new QSystemTrayIcon(this))
{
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
    m_tray->setToolTip(
        item->title.isEmpty() ? QStringLiteral("Quorvel") : tr_(QStringLiteral("StatusItemNewCalls")).arg(item->title));
    auto *menu = qobject_cast<QMenu *>(m_model.theMenu());
    if (m_tray->contextMenu() != menu)
        m_tray->setContextMenu(menu);
    m_tray->show();
}

} // namespace quorvel
