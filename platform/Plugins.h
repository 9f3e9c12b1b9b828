#pragma once

#include <QObject>
#include <QString>

namespace quorvel {

// What only one window or action needs (printing, sound, the FTP client of the router's storage,
// the keyring) lives in small plugins, loaded on first use so that their libraries cost nothing
// at start.
namespace Plugins {

// The folder the plugins are read from: $QUORVEL_PLUGINS when set; the build tree's plugin folder
// for a program or test run from the build tree (or without an application object); else the
// installed library folder ("lib/quorvel") beside the executable's folder. An installed program
// never reads the build tree.
QString folder();

// The file of the named plugin in folder(): "print" is "libquorvel_print.so".
QString filePath(const QString &name);

// The error of load() for a plugin that is not the one asked for (an old or a foreign file).
QString unexpectedPlugin(const QString &name);

// The root object of the named plugin, loaded on the first call and kept for the program's life;
// nullptr when the plugin is missing or cannot be loaded, and then error (when given) holds a
// sentence fit to show. Safe from any thread.
QObject *instance(const QString &name, QString *error = nullptr);

// The plugin's root object as the interface it offers (declared with Q_DECLARE_INTERFACE).
template<typename Interface>
Interface *load(const QString &name, QString *error = nullptr)
{
    QObject *root = instance(name, error);
    auto *found = qobject_cast<Interface *>(root);
    if (root && !found && error)
        *error = unexpectedPlugin(name);
    return found;
}

} // namespace Plugins

} // namespace quorvel
