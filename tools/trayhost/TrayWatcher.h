#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QStringList>

namespace quorvel::tools {

// A stand-in for the desktop's tray host on a session bus of a tool's own: Qt shows a tray icon
// as a StatusNotifierItem once a watcher with a registered host is on the bus (and exports the
// icon's menu there). Register it as "org.kde.StatusNotifierWatcher" at
// "/StatusNotifierWatcher"; it keeps the items registered with it.
class TrayWatcher final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }
    int count() const { return int(m_items.size()); }

public slots:
    void RegisterStatusNotifierItem(const QString &service, const QDBusMessage &message);
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    // An item registered (not exported on the bus: the watcher's users listen in the process).
    void itemRegistered();

private:
    QStringList m_items;
};

} // namespace quorvel::tools
