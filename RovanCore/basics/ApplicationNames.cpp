/*
 * Supplies the fixed application and keyring names and builds the application's data folder under
 * the user's writable data location.
 */
#include "ApplicationNames.h"

#include <QStandardPaths>

namespace quorvel {

QString ApplicationNames::applicationBundleName()
{
    return QStringLiteral("Quorvel");
}

QString ApplicationNames::keychainServicePrefix()
{
    return QStringLiteral("Quorvel");
}

// The key is ignored, so every key shares one account name.
QString ApplicationNames::keychainAccountForKey(const QString &)
{
    return QStringLiteral("Fritz!Box Pass");
}

QString ApplicationNames::applicationSupportFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // With no writable data location the result is empty rather than a bare "/Quorvel".
    if (base.isEmpty())
        return QString();
    return base + QLatin1Char('/') + applicationBundleName();
}

} // namespace quorvel
