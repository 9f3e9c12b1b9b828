#include "CallerlistImages.h"

#include <QFile>
#include <QHash>

namespace quorvel::CallerlistImages {

QIcon icon(const QString &name)
{
    static QHash<QString, QIcon> cache;
    if (name.isEmpty() || name == QLatin1String("spacer"))
        return QIcon();
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return found.value();
    QIcon picture;
    if (name == QLatin1String("NSFolderSmart")) {
        // The desktop's saved-search folder where the theme has one.
        picture = QIcon::fromTheme(QStringLiteral("folder-saved-search"));
    }
    const QString path = QStringLiteral(":/callerlist/") + name + QStringLiteral(".svg");
    if (picture.isNull() && QFile::exists(path))
        picture = QIcon(path);
    cache.insert(name, picture);
    return picture;
}

} // namespace quorvel::CallerlistImages
