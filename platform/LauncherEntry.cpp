#include "LauncherEntry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QLoggingCategory>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcLauncher, "quorvel.launcher")

namespace quorvel {

QString LauncherEntry::desktopEntry()
{
    return QStringLiteral("quorvel");
}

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
    bool isNumber = false;
    const qint64 count = text.trimmed().toLongLong(&isNumber);
    if (!text.isEmpty() && !isNumber)
        qCWarning(lcLauncher).noquote() << "badge text is not a count; badge hidden:" << text;

    QDBusMessage signal = QDBusMessage::createSignal(
        objectPath(), QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    signal << applicationUri()
           << QVariantMap { { QStringLiteral("count"), QVariant::fromValue<qint64>(isNumber ? count : 0) },
                  { QStringLiteral("count-visible"), isNumber } };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCDebug(lcLauncher) << "no session bus; badge not shown";
        return false;
    }
    return bus.send(signal);
}

} // namespace quorvel
