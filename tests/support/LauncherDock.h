#pragma once

#include "LauncherEntry.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

namespace quorvel::test {

// Listens for the launcher-entry signal (badge, progress) on its own bus connection, as a dock would.
class LauncherDock final : public QObject
{
    Q_OBJECT

public:
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("dock"));
    ~LauncherDock() override { QDBusConnection::disconnectFromBus(QStringLiteral("dock")); }

    bool listen()
    {
        // QtDBus offers only the text form for receiving a bus signal in a slot.
        return bus.connect(QString(), LauncherEntry::objectPath(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
            QStringLiteral("Update"), this, SLOT(onUpdate(QString, QVariantMap)));
    }

signals:
    void updated(const QString &uri, const QVariantMap &properties);

public slots:
    void onUpdate(const QString &uri, const QVariantMap &properties) { emit updated(uri, properties); }
};

} // namespace quorvel::test
