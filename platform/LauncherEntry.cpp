/*
 * Sends the launcher-entry Update signal on the session bus for the application's badge.
 * setBadgeLabel and setBadgeAllowed both hold g_badgeMutex while updating the last label and the
 * allowed flag, then go through sendBadge. That keeps the stored state and the signal order
 * together across threads, and the stored label lets a change of the allowed flag show or hide the
 * badge without a new count.
 */
#include "LauncherEntry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QLoggingCategory>
#include <QMutex>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcLauncher, "quorvel.launcher")

namespace quorvel {

QString LauncherEntry::desktopEntry()
{
    return QStringLiteral("quorvel");
}

namespace {

QMutex g_badgeMutex;
bool g_badgeAllowed = true;
QString g_lastLabel;

bool sendBadge(const QString &text, bool allowed)
{
    bool isNumber = false;
    // "  5 " gives 5 and a visible badge; an empty text gives no number and hides it quietly; "5+"
    // is warned about and hides it.
    const qint64 count = text.trimmed().toLongLong(&isNumber);
    if (!text.isEmpty() && !isNumber)
        qCWarning(lcLauncher).noquote() << "badge text is not a count; badge hidden:" << text;
    const bool visible = isNumber && allowed;

    QDBusMessage signal = QDBusMessage::createSignal(
        LauncherEntry::objectPath(), QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    signal << LauncherEntry::applicationUri()
           << QVariantMap { { QStringLiteral("count"), QVariant::fromValue<qint64>(visible ? count : 0) },
                  { QStringLiteral("count-visible"), visible } };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCDebug(lcLauncher) << "no session bus; badge not shown";
        return false;
    }
    return bus.send(signal);
}

} // namespace

QString LauncherEntry::applicationUri()
{
    return QStringLiteral("application://") + desktopEntry() + QStringLiteral(".desktop");
}

QString LauncherEntry::objectPath()
{
    return QStringLiteral("/org/quorvel/Quorvel/LauncherEntry");
}

bool LauncherEntry::setBadgeLabel(const QString &text)
{
    QMutexLocker lock(&g_badgeMutex);
    g_lastLabel = text;
    return sendBadge(text, g_badgeAllowed);
}

bool LauncherEntry::setBadgeAllowed(bool allowed)
{
    QMutexLocker lock(&g_badgeMutex);
    if (g_badgeAllowed == allowed)
        return true;
    g_badgeAllowed = allowed;
    // Nothing to show or hide before the first count.
    if (g_lastLabel.isNull())
        return true;
    return sendBadge(g_lastLabel, allowed);
}

bool LauncherEntry::isBadgeAllowed()
{
    QMutexLocker lock(&g_badgeMutex);
    return g_badgeAllowed;
}

} // namespace quorvel
