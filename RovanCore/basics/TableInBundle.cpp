/*
 * Resolves a name to a path inside the resource folder that exists, giving an empty text for an
 * empty name, any name containing "..", or nothing found.
 */
#include "TableInBundle.h"

#include "ResourcePaths.h"

#include <QFileInfo>

namespace quorvel::TableInBundle {

QString bundleWithName(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return QString();
    const QString path = resourceFolder() + QLatin1Char('/') + name;
    return QFileInfo::exists(path) ? path : QString();
}

} // namespace quorvel::TableInBundle
