/*
 * Chooses the resource folder in order: the environment variable, then the installed layout beside
 * the executable, then the compiled-in source folder; runsFromBuildTree picks between the last two
 * by comparing the executable's folder with the compiled-in build folder.
 */
#include "ResourcePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quorvel {

QString resourceFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("QUORVEL_RESOURCES");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (!runsFromBuildTree())
        return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quorvel"));
    return QStringLiteral(QUORVEL_RESOURCE_DIR);
}

bool runsFromBuildTree()
{
    // Without an application object there is no executable folder to compare.
    if (!QCoreApplication::instance())
        return true;
    const QString here = QDir::cleanPath(QCoreApplication::applicationDirPath());
    const QString build = QDir::cleanPath(QStringLiteral(QUORVEL_BUILD_DIR));
    // The '/' suffix keeps a sibling such as "build-release" from matching "build".
    return here == build || here.startsWith(build + QLatin1Char('/'));
}

} // namespace quorvel
