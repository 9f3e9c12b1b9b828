/*
 * Checks which desktop services are present and reports the missing ones. probeLater asks the
 * session bus, without blocking, whether a Secret Service keyring runs or can be started, then
 * joins that answer with the tray and notification checks into Facts. missing turns Facts into log
 * lines and optional notices, and report logs each line and sends the notices that have a title.
 */
#include "DesktopPieces.h"

#include "LocalizedStrings.h"
#include "ShellViews.h"
#include "UserNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcDesktop, "quorvel.app.desktop")

namespace quorvel {

namespace {

// Calls done(whether name is offered on bus) once the bus has answered, asking for the names it
// starts on demand only when name is not running.
void askOfferedOnBus(const QDBusConnection &bus, const QString &name, QObject *context, std::function<void(bool)> done)
{
    // Without a bus to ask, the keyring counts as absent, and done runs before this function
    // returns.
    if (!bus.isConnected() || !bus.interface()) {
        done(false);
        return;
    }
    QDBusConnectionInterface *names = bus.interface();
    // Both watchers and both connections hang on context: if context is deleted before the bus
    // answers, the replies are dropped and done never runs.
    auto *running = new QDBusPendingCallWatcher(names->asyncCall(QStringLiteral("NameHasOwner"), name), context);
    QObject::connect(running, &QDBusPendingCallWatcher::finished, context,
        [names = QPointer<QDBusConnectionInterface>(names), name, context, done](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            // A NameHasOwner reply that is false or an error falls through to the second question,
            // so a bus error here does not by itself count as "not offered".
            if (const QDBusPendingReply<bool> reply = *call; reply.isValid() && reply.value()) {
                done(true);
                return;
            }
            // The bus interface can be gone by the time the first reply arrives; then nothing more
            // is asked.
            if (!names) {
                done(false);
                return;
            }
            auto *startable = new QDBusPendingCallWatcher(names->asyncCall(QStringLiteral("ListActivatableNames")), context);
            QObject::connect(startable, &QDBusPendingCallWatcher::finished, context,
                [name, done](QDBusPendingCallWatcher *list) {
                    list->deleteLater();
                    const QDBusPendingReply<QStringList> reply = *list;
                    // A name the bus can start on demand counts as offered even when nothing owns
                    // it yet; an error reply counts as not offered.
                    done(reply.isValid() && reply.value().contains(name));
                });
        });
}

} // namespace

void DesktopPieces::probeLater(const ShellViews &views, const UserNotificationCenter &notifications,
    const QDBusConnection &bus, QObject *context, std::function<void(const Facts &)> done)
{
    // views and notifications are captured by reference, so they must outlive the bus's answer;
    // the tray and notification checks run only then, not at the call.
    askOfferedOnBus(bus, QStringLiteral("org.freedesktop.secrets"), context, [&views, &notifications, done = std::move(done)](bool keyring) {
        Facts facts;
        facts.tray = views.isTrayAvailable();
        facts.notifications = notifications.isAvailable();
        facts.secretService = keyring;
        done(facts);
    });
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
        // A notice goes out only when the facts report a notification service, so with neither a
        // tray nor notifications the tray shows up in the log alone.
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
