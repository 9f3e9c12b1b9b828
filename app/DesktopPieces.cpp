#include "DesktopPieces.h"

#include "LocalizedStrings.h"
#include "ShellViews.h"
#include "UserNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDesktop, "quorvel.app.desktop")

namespace quorvel {

namespace {

// Running now, or started by the bus on the first call.
bool offeredOnBus(const QDBusConnection &bus, const QString &name)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(name).value())
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(name);
}

} // namespace

DesktopPieces::Facts DesktopPieces::probe(const ShellViews &views, const UserNotificationCenter &notifications,
                                          const QDBusConnection &bus)
{
    Facts facts;
    facts.tray = views.isTrayAvailable();
    facts.notifications = notifications.isAvailable();
    facts.secretService = offeredOnBus(bus, QStringLiteral("org.freedesktop.secrets"));
    return facts;
}

QList<DesktopPieces::Missing> DesktopPieces::missing(const Facts &facts)
{
    QList<Missing> found;
    if (!facts.tray) {
        found.append({QStringLiteral("tray"),
                      QStringLiteral("no tray on this desktop (no StatusNotifierItem host): Quorvel runs without "
                                     "its status item; the caller list opens at each start"),
                      tr_(QStringLiteral("noTrayTitle")), tr_(QStringLiteral("noTrayBody"))});
    }
    if (!facts.notifications) {
        found.append({QStringLiteral("notifications"),
                      QStringLiteral("no notification service on the session bus (org.freedesktop.Notifications): "
                                     "calls are not announced, but still recorded, and scripts still run"),
                      QString(), QString()});
    }
    if (!facts.secretService) {
        found.append({QStringLiteral("keyring"),
                      QStringLiteral("no Secret Service keyring on the session bus (org.freedesktop.secrets): "
                                     "router passwords can be neither read nor stored"),
                      QString(), QString()});
    }
    return found;
}

QList<DesktopPieces::Missing> DesktopPieces::report(const Facts &facts, UserNotificationCenter &notifications)
{
    const QList<Missing> found = missing(facts);
    for (const Missing &piece : found) {
        qCWarning(lcDesktop).noquote() << piece.logLine;
        if (piece.noticeTitle.isEmpty() || !facts.notifications)
            continue;
        UserNotification notice;
        notice.title = piece.noticeTitle;
        notice.informativeText = piece.noticeBody;
        notifications.deliverNotification(notice);
    }
    return found;
}

} // namespace quorvel
