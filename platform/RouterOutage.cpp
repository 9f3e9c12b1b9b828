/*
 * Keeps, per profile, the name of a router that does not answer, in a mutex-guarded map shared by
 * all threads. routerSilent and routerAnswered post ROUTEROUTAGE only when a profile's state
 * really changes, and routerSilent also queues one desktop notification on the main thread.
 * isSilent and statusText read the map for the status line.
 */
#include "RouterOutage.h"

#include "LocalizedStrings.h"
#include "MainThread.h"
#include "NotificationCenter.h"
#include "OutsideText.h"
#include "UserNotificationCenter.h"

#include <QHash>
#include <QLoggingCategory>
#include <QMutex>

Q_LOGGING_CATEGORY(lcOutage, "quorvel.outage")

namespace quorvel::RouterOutage {

namespace {

// Guards g_silent; every function here holds it only while touching the map.
QMutex g_lock;
// Profile -> the router's name, while it does not answer.
QHash<QString, QString> g_silent;

void announceChange()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("ROUTEROUTAGE"));
}

} // namespace

void routerSilent(const QString &profile, const QString &router)
{
    {
        const QMutexLocker locked(&g_lock);
        // A repeated report during the same outage returns here, so neither the post nor the
        // desktop notice repeats.
        if (g_silent.contains(profile))
            return;
        g_silent.insert(profile, router);
    }
    qCInfo(lcOutage).noquote() << "the router of profile" << profile << "does not answer";
    // Posted after the lock is released, so observers may call isSilent or statusText without
    // blocking on it.
    announceChange();
    // Once per outage; the status line keeps saying it meanwhile.
    runOnMainThread([router] {
        UserNotificationCenter &notifications = UserNotificationCenter::defaultCenter();
        if (!notifications.isAvailable())
            return;
        UserNotification notice;
        notice.title = tr_(QStringLiteral("routerSilentTitle")).arg(OutsideText::shown(router));
        notice.informativeText = tr_(QStringLiteral("routerSilentBody"));
        notifications.deliverNotification(notice);
    });
}

void routerAnswered(const QString &profile)
{
    {
        const QMutexLocker locked(&g_lock);
        // remove returns 0 for a profile that was not silent, which is then neither logged nor
        // announced.
        if (!g_silent.remove(profile))
            return;
    }
    qCInfo(lcOutage).noquote() << "the router of profile" << profile << "answers again";
    announceChange();
}

bool isSilent(const QString &profile)
{
    const QMutexLocker locked(&g_lock);
    return g_silent.contains(profile);
}

QString statusText(const QString &profile)
{
    QString router;
    {
        const QMutexLocker locked(&g_lock);
        const auto found = g_silent.constFind(profile);
        if (found == g_silent.constEnd())
            return QString();
        // Copied out so the translation runs after the lock is released.
        router = *found;
    }
    return tr_(QStringLiteral("callListRouterSilent")).arg(OutsideText::shown(router));
}

void reset()
{
    const QMutexLocker locked(&g_lock);
    // Clears every outage without posting ROUTEROUTAGE.
    g_silent.clear();
}

} // namespace quorvel::RouterOutage
