#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace quorvel::test {

// A desktop notification service for tests: owns org.freedesktop.Notifications on the private
// session bus through a connection of its own, so that the program's calls travel the real
// D-Bus path, and records every call.
class RecordingNotificationServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingNotificationServer)

public:
    struct Notification
    {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = -1;
    };

    explicit RecordingNotificationServer(const QStringList &capabilities = {QStringLiteral("body"),
                                                                             QStringLiteral("body-markup"),
                                                                             QStringLiteral("actions")},
                                         QObject *parent = nullptr);
    ~RecordingNotificationServer() override;

    // True once the service name is owned.
    bool isRegistered() const { return m_registered; }

    QList<Notification> notifications() const { return m_notifications; }
    QList<uint> closedIds() const { return m_closed; }
    void clear();

    // As if the user clicked the notification (the server sends ActionInvoked).
    void invokeAction(uint id, const QString &actionKey = QStringLiteral("default"));

public slots:
    // The service's methods, called through the generated adaptor.
    QStringList GetCapabilities();
    uint Notify(const QString &app_name, uint replaces_id, const QString &app_icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expire_timeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString &vendor, QString &version, QString &spec_version);

signals:
    void ActionInvoked(uint id, const QString &action_key);
    void NotificationClosed(uint id, uint reason);
    // For tests that wait on a call.
    void notified(uint id);
    void closed(uint id);

private:
    QDBusConnection m_bus;
    QStringList m_capabilities;
    bool m_registered = false;
    uint m_nextId = 1;
    QList<Notification> m_notifications;
    QList<uint> m_closed;
};

} // namespace quorvel::test
