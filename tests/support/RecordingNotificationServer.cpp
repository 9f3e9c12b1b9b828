/*
 * Incoming D-Bus calls reach the public slots through the adaptor made in the constructor; each
 * slot records the call and emits a plain signal that tests can wait on. Registration runs in
 * order: a live named connection, then the object path, then the service name. If any step fails,
 * the later steps are skipped and m_registered stays false. The destructor undoes the steps in
 * reverse and drops the named connection.
 */
#include "RecordingNotificationServer.h"

#include "notifications_adaptor.h"

namespace quorvel::test {

namespace {
// A fixed name, so that the destructor's disconnectFromBus reaches the same connection the
// constructor opened.
const QString kConnectionName = QStringLiteral("quorvel-test-notification-server");
} // namespace

RecordingNotificationServer::RecordingNotificationServer(const QStringList &capabilities, QObject *parent)
    : QObject(parent)
    , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName))
    , m_capabilities(capabilities)
{
    // Parented to this, so it is deleted with the server; it must exist before registerObject so
    // that the exported object carries its interface.
    new NotificationsAdaptor(this);
    m_registered = m_bus.isConnected()
                   && m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this)
                   && m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

RecordingNotificationServer::~RecordingNotificationServer()
{
    m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(kConnectionName);
}

void RecordingNotificationServer::clear()
{
    // m_nextId is not reset, so ids stay unique across a clear.
    m_notifications.clear();
    m_closed.clear();
}

void RecordingNotificationServer::invokeAction(uint id, const QString &actionKey)
{
    emit ActionInvoked(id, actionKey);
}

QStringList RecordingNotificationServer::GetCapabilities()
{
    return m_capabilities;
}

uint RecordingNotificationServer::Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
                                         const QString &summary, const QString &body, const QStringList &actions,
                                         const QVariantMap &hints, int expire_timeout)
{
    // A non-zero replaces_id is echoed back and uses up no new id. For example, a first new call
    // gets 1, a replace of 1 returns 1, and the next new call gets 2. Each replacement is appended
    // as a new record.
    const uint id = replaces_id ? replaces_id : m_nextId++;
    m_notifications.append({id, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout});
    emit notified(id);
    return id;
}

void RecordingNotificationServer::CloseNotification(uint id)
{
    // Any id is recorded and signalled, whether or not Notify ever returned it.
    m_closed.append(id);
    // 3: closed by a call to CloseNotification
    emit NotificationClosed(id, 3);
    emit closed(id);
}

QString RecordingNotificationServer::GetServerInformation(QString &vendor, QString &version, QString &spec_version)
{
    vendor = QStringLiteral("Quorvel tests");
    version = QStringLiteral("1");
    spec_version = QStringLiteral("1.2");
    return QStringLiteral("recording-notification-server");
}

} // namespace quorvel::test
