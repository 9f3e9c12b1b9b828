/*
 * Chooses the notification centre that callers talk to. An installed centre that is still alive
 * comes first; otherwise a session-bus centre is made once and kept. Also supplies the plain
 * replace: remove the old notification, then deliver the new one.
 */
#include "UserNotificationCenter.h"

#include "FreedesktopNotificationCenter.h"

#include <QCoreApplication>
#include <QPointer>

namespace quorvel {

namespace {
// A QPointer reads as null once the installed centre is destroyed, so defaultCenter falls back to
// the session bus rather than handing out a dangling reference.
QPointer<UserNotificationCenter> s_installed;
FreedesktopNotificationCenter *s_sessionCenter = nullptr;
} // namespace

UserNotificationCenter &UserNotificationCenter::defaultCenter()
{
    if (s_installed)
        return *s_installed;
    // Created on first need, parented to the application object, and reused by every later call.
    if (!s_sessionCenter)
        s_sessionCenter = new FreedesktopNotificationCenter(QDBusConnection::sessionBus(), QCoreApplication::instance());
    return *s_sessionCenter;
}

quint64 UserNotificationCenter::replaceDeliveredNotification(quint64 handle, const UserNotification &notification)
{
    // The old handle is dead after this call; callers must keep the returned one, which is 0 when
    // the new delivery failed.
    removeDeliveredNotification(handle);
    return deliverNotification(notification);
}

void UserNotificationCenter::setDefaultCenter(UserNotificationCenter *center)
{
    s_installed = center;
}

} // namespace quorvel
