#pragma once

#include "Result.h"
#include "ScriptActions.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

namespace quorvel {

class QVPreferences;

// The program's utility class: class operations only, no state.
class methods
{
public:
    // MD5 of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
    static QString md5(const QString &text);

    // The localized text of a key: the user's language, then English, then the key itself.
    static QString localizedStringForKey(const QString &key);

    // User defaults (the standard defaults; every write is saved at once)

    static void setDefaultsForNumber(int number, const QString &key);
    static void setDefaultsForBool(bool flag, const QString &key);
    static void setDefaultsForString(const QVariant &object, const QString &key);
    // The list under the key, empty when there is none.
    static QVariantList getDefaultsArrayForKey(const QString &key);
    // The text under the key (a number as its decimal text); a null text when absent.
    static QString getDefaultsStringForKey(const QString &key);
    // The integer under the key, -1 when the key is absent.
    static int getDefaultsNumberForKey(const QString &key);
    // The flag under the key as 0 or 1, 0 when absent.
    static int getDefaultsBoolForKey(const QString &key);
    // Removes every key of the application's defaults.
    static void resetUserDefaults();

    // Files and folders

    // True when the path ("~" expanded) exists, as a file or a folder.
    static bool fileExists(const QString &path);
    static bool folderExists(const QString &path);
    // Creates the application's folder; true only when it was created by this call.
    static bool createQuorvelFolderIfNeeded();
    // The modification time of the file (symbolic links followed) in whole seconds; invalid
    // when the file does not exist.
    static QDateTime getModificationDateForFile(const QString &path);
    static QString applicationBundleName();
    static QString keychainAccountForKey(const QString &key);

    // Text

    // Every percent escape replaced by its (UTF-8) character.
    static QString urldecode(const QString &text);
    // Without leading and trailing blanks and tabs; line breaks stay.
    static QString trimString(const QString &text);
    // A copy of text with target replaced literally inside the range that starts at begin and
    // is min(end, length of text) long; the range is cut off at the end of the text.
    static QString replaceStringTargetInSubString(
        const QString &target, const QString &replacement, const QString &text, int begin, int end);
    // The first line of a text with at least two lines, else "".
    static QString matchExpressionInString(const QString &text);

    // Router

    // The firmware version the router reports for the location ("model_firmware"): the answer's
    // first line when the answer has two or three lines, else "".
    static QString getFirmwareVersionUsePreferences(const std::shared_ptr<QVPreferences> &preferences);
    // The version in a "model_firmware" answer, as above.
    static QString firmwareVersionFromAnswer(const QString &answer);
    // The model name for the part of a firmware version before its first ".".
    static QString getModelForFirmware(const QString &version);
    // Asks the router for its WLAN state on a thread of its own and returns at once.
    static void getWLANStatusInBackground();

    // Activation and dock

    // Activates the current location; switches its desktop notifier use off (in memory) when
    // that notifier is known not to run.
    static void loadPreferences();
    // The count on the application's launcher entry; null or "" hides it.
    static void updateDockIcon(const QString &text);

    // A number brought into the form the router dials, with the current location's prefixes:
    // "()./- " removed, a leading "+" made the international prefix, the own country's
    // international form made national ("0"). A step whose prefix is empty is skipped.
    static QString cleanNumber(const QString &number);
    static QString cleanNumber(const QString &number, const QString &internationalPrefix, const QString &countryCode);

    // User scripts

    // The folder of the user's scripts: "Applescript" in the application's folder.
    static QString scriptsFolder();
    // The file of the script named name ("<name>.scpt" in scriptsFolder()); empty for a name
    // that could leave the folder or name a hidden file (contains "/", starts with ".", empty).
    static QString scriptPathForName(const QString &name);

    // The script lists: "ScriptActions.plist" in the user's script folder and in the shipped
    // folder "Applescript" of the resources.
    static QString scriptActionsPath();
    static QString shippedScriptsFolder();
    // The user's list; empty when the file is missing or unreadable.
    static QList<ScriptAction> loadOldScriptActions();
    // The shipped list; empty when the resource is missing or unreadable.
    static QList<ScriptAction> loadNewScriptActions();
    // Writes the user's list atomically (creating the script folder when needed).
    static Result<void> saveScriptActions(const QList<ScriptAction> &actions);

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

    // How an executable ran: ok when it started, finished in time and exited with 0; its
    // standard output then.
    struct ScriptRun
    {
        bool ok = false;
        QByteArray output;
    };
    // Runs the executable at path directly with arguments as its command line (never through a
    // shell), in its own folder, and waits at most Timeouts::scriptRunMs; failures are logged.
    static ScriptRun runExecutable(const QString &path, const QStringList &arguments);

    // Runs the executable file at path without arguments when it exists and waits for it (at
    // most Timeouts::scriptRunMs). True when it ran and exited with 0.
    static bool executeAppleScriptAtPath(const QString &path);
    // Runs executeAppleScriptAtPath on a thread of its own and returns at once.
    static void threadExecuteScriptInBackground(const QString &path);
};

} // namespace quorvel
