#pragma once

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QString>
#include <QStringList>

namespace quorvel {

// Whether any icon theme installed could hold an application picture of this name: a file
// name.png, .svg or .xpm in an "apps" folder of a theme (48x48/apps/ or apps/48/), or in a folder
// of unthemed pictures. A look-up by QIcon::fromTheme() reads the index of every theme of the
// chain first (hicolor's alone has thousands of lines), also when no theme has the picture; this
// looks at the folders themselves, a few dozen file tests. Header-only: the start benchmark's
// reference program takes the same care without linking Quorvel's libraries.
inline bool iconThemesMayHold(const QString &name)
{
    const QStringList suffixes{ QStringLiteral(".png"), QStringLiteral(".svg"), QStringLiteral(".xpm") };
    const auto holds = [&](const QString &folder) {
        for (const QString &suffix : suffixes) {
            if (QFileInfo::exists(folder + QLatin1Char('/') + name + suffix))
                return true;
        }
        return false;
    };
    const QDir::Filters folders = QDir::Dirs | QDir::NoDotAndDotDot;
    for (const QString &searchPath : QIcon::themeSearchPaths()) {
        const QDir themes(searchPath);
        for (const QString &theme : themes.entryList(folders, QDir::Unsorted)) {
            const QDir themeDir(themes.filePath(theme));
            for (const QString &level : themeDir.entryList(folders, QDir::Unsorted)) {
                // Size first (hicolor, Adwaita): 48x48/apps/name.png.
                if (holds(themeDir.filePath(level) + QStringLiteral("/apps")))
                    return true;
                // Context first (Breeze): apps/48/name.svg.
                if (level == QLatin1String("apps")) {
                    const QDir apps(themeDir.filePath(level));
                    for (const QString &size : apps.entryList(folders, QDir::Unsorted)) {
                        if (holds(apps.filePath(size)))
                            return true;
                    }
                }
            }
        }
    }
    for (const QString &folder : QIcon::fallbackSearchPaths()) {
        if (holds(folder))
            return true;
    }
    return false;
}

// The application's picture: the icon theme's where a theme has one of this name, else the
// bundled one at fallbackPath.
inline QIcon themedAppIcon(const QString &name, const QString &fallbackPath)
{
    if (iconThemesMayHold(name)) {
        const QIcon themed = QIcon::fromTheme(name);
        if (!themed.isNull())
            return themed;
    }
    return QIcon(fallbackPath);
}

} // namespace quorvel
