#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace quorvel {

// The program's utility class: class operations only, no state.
class methods
{
public:
    // MD5 of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
    static QString md5(const QString &text);

    // The localized text of a key: the user's language, then English, then the key itself.
    static QString localizedStringForKey(const QString &key);

    // User scripts

    // The folder of the user's scripts: "Applescript" in the application's folder.
    static QString scriptsFolder();
    // The file of the script named name ("<name>.scpt" in scriptsFolder()); empty for a name
    // that could leave the folder or name a hidden file (contains "/", starts with ".", empty).
    static QString scriptPathForName(const QString &name);

    // Runs the user's script named name with the handler name "do_action" followed by the
    // arguments as its command line (never through a shell), and waits at most
    // Timeouts::scriptRunMs. Returns its standard output without the final line break; "" when
    // there is no such script file; nullopt when the name is refused, the file cannot be
    // started, times out, exits non-zero or prints nothing.
    static std::optional<QString> executeAppleScriptWithName(const QString &name, const QVariantList &arguments);
    static std::optional<QString> executeAppleScriptWithName(const QString &name, const QStringList &arguments);

    // The command-line form of an argument list: texts as they are, numbers as 32-bit
    // integers in decimal, a nested list as one JSON array text.
    static QStringList descriptorForArray(const QVariantList &arguments);

    // Runs the executable file at path without arguments when it exists and waits for it (at
    // most Timeouts::scriptRunMs). True when it ran and exited with 0.
    static bool executeAppleScriptAtPath(const QString &path);
    // Runs executeAppleScriptAtPath on a thread of its own and returns at once.
    static void threadExecuteScriptInBackground(const QString &path);
};

} // namespace quorvel
