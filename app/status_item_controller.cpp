/*
 * Keeps one tray icon whose picture shows a connected or disconnected state. alloc_status_item
 * must come first to make the icon; set_status_item only changes the picture. release_status_item
 * ends the controller's use, and m_placeholder, once cleared, makes every later call return false.
 */
#include "status_item_controller.h"

#include "StatusIcon.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace quorvel {

namespace {
const QString kDisconnected = QStringLiteral("fritzboxg");
const QString kConnected = QStringLiteral("fritzboxb");
} // namespace

status_item_controller::status_item_controller(QObject *parent) : QObject(parent) { }

status_item_controller::~status_item_controller() = default;

bool status_item_controller::alloc_status_item(QMenu *menu)
{
    // Cleared only by release_status_item, so a released controller never makes a new icon.
    if (!m_placeholder)
        return false;
    m_menu = menu;
    // A second alloc reuses the existing icon and only swaps its menu and picture.
    if (!m_trayIcon)
        m_trayIcon = std::make_unique<QSystemTrayIcon>();
    showPicture(kDisconnected);
    m_trayIcon->setContextMenu(menu);
    m_trayIcon->show();
    return true;
}

bool status_item_controller::set_status_item(QObject *, const QString &state)
{
    if (!m_placeholder)
        return false;
    showPicture(state == QLatin1String("ON") ? kConnected : kDisconnected);
    return true;
}

bool status_item_controller::release_status_item()
{
    if (!m_placeholder)
        return false;
    // Cleared before the teardown, so no call after this one gets through.
    m_placeholder = false;
    if (m_trayIcon)
        m_trayIcon->hide();
    m_trayIcon.reset();
    m_picture.clear();
    return true;
}

void status_item_controller::showPicture(const QString &name)
{
    m_picture = name;
    // Without an icon only the name is stored; a later alloc shows the disconnected picture
    // anyway.
    if (m_trayIcon)
        m_trayIcon->setIcon(StatusIcon::icon(name, name, QString(), StatusIcon::themeForPalette(QApplication::palette())));
}

} // namespace quorvel
