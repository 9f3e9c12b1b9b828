/*
 * Writes, removes and checks a desktop autostart entry that starts the program at login. The three
 * calls share only the path from autostartFile. addAppAsLoginItem builds the entry text, quoting
 * the program through execValue, and writes the file whole through AtomicFile.
 * deleteAppFromLoginItem removes the file if it is there. willStartAtLogin reads the file back
 * through DesktopEntries and treats Hidden=true or X-GNOME-Autostart-enabled=false as switched
 * off.
 */
#include "LoginItem.h"

#include "AtomicFile.h"
#include "DesktopEntries.h"
#include "LauncherEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcLoginItem, "quorvel.loginitem")

namespace quorvel::LoginItem {

QString autostartFile()
{
    // The user's writable config folder plus autostart/ and the launcher's desktop entry name with
    // .desktop appended.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/")
        + LauncherEntry::desktopEntry() + QStringLiteral(".desktop");
}

QString execValue(const QString &program)
{
    // Reserved characters make the argument a quoted one; inside quotes ", `, $ and \ take a
    // backslash. A percent sign is always doubled (field codes).
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString argument = program;
    // Doubling comes before the scan, and % is not reserved, so "/x%y" becomes /x%%y without
    // quotes.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool quote = false;
    for (const QChar c : argument)
        quote = quote || reserved.contains(c);
    // Example: "/a$b" holds $, so it is quoted as "/a\$b", and the final replace doubles the
    // backslash, giving "/a\\$b".
    if (quote) {
        QString quoted;
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        argument = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    // The value itself is a string: its backslashes are escaped once more.
    return argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

Result<bool> addAppAsLoginItem(const QString &program)
{
    // An empty argument means the running executable's own path.
    const QString path = program.isEmpty() ? QCoreApplication::applicationFilePath() : program;
    const QString file = autostartFile();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return Result<bool>::failure(1, QStringLiteral("cannot make the folder of %1").arg(file));
    // Both placeholders are filled in a single arg call, so a % left in the escaped path is never
    // read as %2.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Quorvel\n"
                                        "Comment=Calls, call lists, voicemail and faxes of your FRITZ!Box\n"
                                        "Exec=%1\n"
                                        "Icon=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execValue(path), LauncherEntry::desktopEntry());
    const Result<void> written = AtomicFile::write(file, text.toUtf8(), AtomicFile::Access::Public);
    if (!written)
        return Result<bool>::failure(1, QStringLiteral("cannot write %1: %2").arg(file, written.message()));
    return true;
}

Result<bool> deleteAppFromLoginItem()
{
    QFile file(autostartFile());
    // A missing file counts as success, so removing twice is harmless.
    if (file.exists() && !file.remove())
        return Result<bool>::failure(1, QStringLiteral("cannot remove %1: %2").arg(file.fileName(), file.errorString()));
    return true;
}

bool willStartAtLogin()
{
    const QString file = autostartFile();
    // No file, or something other than a regular file, means no autostart.
    if (!QFileInfo(file).isFile())
        return false;
    // With no [Desktop Entry] group both lookups give empty strings, so such a file still counts
    // as enabled.
    const auto entry = DesktopEntries::readGroups(file).value(QStringLiteral("Desktop Entry"));
    return entry.value(QStringLiteral("Hidden")) != QLatin1String("true")
        && entry.value(QStringLiteral("X-GNOME-Autostart-enabled")) != QLatin1String("false");
}

} // namespace quorvel::LoginItem
