/*
 * Points XDG_DATA_HOME, and unless told not to QUORVEL_RESOURCES, into one QTemporaryDir, so the
 * tests run on the script folders the program's own path functions compute from those variables.
 * user() and shipped() return those folders. writeFolder writes a ScriptActions.plist list and, by
 * default, one executable .scpt file per entry into a folder. writeShipped and writeInstalled aim
 * it at the two folders. The variables are set in the constructor, so an object must exist before
 * any of these paths are used.
 */
#pragma once

// Temporary user and resource folders for the call-event script tests: the user's script folder
// under XDG_DATA_HOME and a shipped folder under QUORVEL_RESOURCES, with helpers that write
// scripts and script lists into them.
#include "PropertyList.h"
#include "SavedEnvironment.h"
#include "ScriptActions.h"
#include "methods.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace quorvel::testing {

// A description entry is added only for a non-null string: the default QString() leaves that
// language out, while an empty but non-null string still adds an empty entry.
inline ScriptAction scriptAction(const QString &name, const QString &version, const QString &english = QString(),
    const QString &german = QString())
{
    ScriptAction action;
    action.name = name;
    action.version = version;
    if (!english.isNull())
        action.description.insert(QStringLiteral("English"), english);
    if (!german.isNull())
        action.description.insert(QStringLiteral("German"), german);
    return action;
}

class ScriptFolders
{
public:
    // useShipped: point the resources at a folder of the test's own.
    explicit ScriptFolders(bool useShipped = true)
    {
        // Only the variable is set here; the data folder itself is not created, which is why
        // writeInstalled makes the user folder before writing.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_root.path() + QStringLiteral("/data")));
        if (useShipped) {
            // Without useShipped, QUORVEL_RESOURCES keeps whatever value it already had and no
            // shipped folder is made.
            qputenv("QUORVEL_RESOURCES", QFile::encodeName(m_root.path() + QStringLiteral("/resources")));
            QDir().mkpath(shipped());
        }
    }
    // Copies are refused, so one object alone owns the temporary root and the variables pointing
    // into it.
    ScriptFolders(const ScriptFolders &) = delete;
    ScriptFolders &operator=(const ScriptFolders &) = delete;

    // False when the temporary directory could not be created; tests should check this before
    // writing anything.
    bool isValid() const { return m_root.isValid(); }
    QString root() const { return m_root.path(); }
    static QString user() { return methods::scriptsFolder(); }
    static QString shipped() { return methods::shippedScriptsFolder(); }

    static bool writeFile(const QString &path, const QByteArray &content, QFile::Permissions mode)
    {
        // Parent folders are made first, so a script path inside a folder that does not exist yet
        // can still be written. A failed mkpath shows up as a failed open.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A short write counts as a failure. Permissions are set only after the data is flushed by
        // close.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            return false;
        file.close();
        return file.setPermissions(mode);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        // A missing or unreadable file gives an empty array, which looks the same as an empty
        // file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QByteArray scriptText(const QString &name, const QString &version)
    {
        // For example, name "Dial" and version "1.2" give "#!/bin/sh\necho Dial 1.2\n", so running
        // a script shows which entry it came from.
        return "#!/bin/sh\necho " + name.toUtf8() + ' ' + version.toUtf8() + '\n';
    }
    // Owner read, write and execute; group and others read and execute (0755).
    static constexpr QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
        | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

    // The list and a script file for each of its entries.
    static bool writeFolder(const QString &folder, const QList<ScriptAction> &actions, bool withScripts = true)
    {
        const QVariantMap root { { QStringLiteral("ScriptActions"), toVariantList(actions) } };
        // The list is written before any script. A failure stops at once, and files already
        // written stay.
        if (!PropertyList::writeFile(folder + QStringLiteral("/ScriptActions.plist"), root).ok())
            return false;
        for (const ScriptAction &action : actions) {
            // With withScripts false the loop writes nothing, so only the list exists. This lets
            // tests list entries whose scripts are missing.
            if (withScripts && !writeFile(folder + QLatin1Char('/') + action.name + QStringLiteral(".scpt"),
                    scriptText(action.name, action.version), kExecutable))
                return false;
        }
        return true;
    }
    bool writeShipped(const QList<ScriptAction> &actions) const { return writeFolder(shipped(), actions); }
    bool writeInstalled(const QList<ScriptAction> &actions) const
    {
        // The constructor makes only the shipped folder, so the user folder is created here first.
        return QDir().mkpath(user()) && writeFolder(user(), actions);
    }

private:
    // Declared before m_root, so it is constructed before the temporary directory and before the
    // constructor body changes either variable.
    SavedEnvironment m_environment { "XDG_DATA_HOME", "QUORVEL_RESOURCES" };
    QTemporaryDir m_root;
};

} // namespace quorvel::testing
