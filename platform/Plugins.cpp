#include "Plugins.h"

#include "LocalizedStrings.h"
#include "ResourcePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QPluginLoader>
#include <QThread>

Q_LOGGING_CATEGORY(lcPlugins, "quorvel.plugins")

namespace quorvel::Plugins {

namespace {

struct Loaded
{
    QPluginLoader *loader = nullptr;
    QObject *root = nullptr;
    QString error;
};

// A plugin that failed is not tried again: the file does not come back while the program runs,
// and every use then gets the same message at once. Loaded plugins are never unloaded (objects
// they made may outlive any one user), so the table and its loaders live as long as the process:
// it is never destroyed, not even by the static destructors at exit.
QMutex g_mutex;
QHash<QString, Loaded> &loadedPlugins()
{
    static auto *const loaded = new QHash<QString, Loaded>;
    return *loaded;
}

QString missing(const QString &name, const QString &reason)
{
    return tr_(QStringLiteral("pluginMissing")).arg(filePath(name), reason);
}

} // namespace

QString folder()
{
    const QString fromEnvironment = qEnvironmentVariable("QUORVEL_PLUGINS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (!runsFromBuildTree()) {
        return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
            + QStringLiteral(QUORVEL_INSTALLED_PLUGIN_DIR));
    }
    return QStringLiteral(QUORVEL_BUILD_PLUGIN_DIR);
}

QString filePath(const QString &name)
{
    return folder() + QStringLiteral("/libquorvel_") + name + QStringLiteral(".so");
}

QObject *instance(const QString &name, QString *error)
{
    const QMutexLocker lock(&g_mutex);
    QHash<QString, Loaded> &plugins = loadedPlugins();
    auto known = plugins.constFind(name);
    if (known == plugins.cend()) {
        Loaded loaded;
        const QString path = filePath(name);
        if (!QFileInfo::exists(path)) {
            loaded.error = missing(name, tr_(QStringLiteral("pluginNotInstalled")));
        } else {
            loaded.loader = new QPluginLoader(path);
            loaded.root = loaded.loader->instance();
            if (!loaded.root) {
                loaded.error = missing(name, loaded.loader->errorString());
                delete loaded.loader;
                loaded.loader = nullptr;
            } else if (QCoreApplication::instance()
                       && QThread::currentThread() != QCoreApplication::instance()->thread()) {
                // Made on a worker; it belongs to the program, not to a thread that ends.
                loaded.root->moveToThread(QCoreApplication::instance()->thread());
            }
        }
        if (loaded.root)
            qCDebug(lcPlugins) << "loaded" << path;
        else
            qCWarning(lcPlugins).noquote() << loaded.error;
        known = plugins.insert(name, loaded);
    }
    if (!known->root && error)
        *error = known->error;
    return known->root;
}

QString unexpectedPlugin(const QString &name)
{
    return missing(name, tr_(QStringLiteral("pluginUnexpected")));
}

} // namespace quorvel::Plugins
