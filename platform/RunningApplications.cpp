/*
 * Finds whether an application is running by going from a desktop entry to its program and then
 * through /proc. allEntries scans the applications folders in order, and readEntry parses each
 * file's "Desktop Entry" group. The two lookups pick one entry by name or by id.
 * programOfDesktopEntry splits that entry's Exec line with execArguments and resolves the first
 * word to an absolute path. isProgramRunning then compares that path with each process's exe link
 * or command line. Nothing is cached: each lookup rescans every folder, and each check rescans
 * /proc.
 */
#include "RunningApplications.h"

#include "DesktopEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace quorvel::RunningApplications {

namespace {

// The fields used from one desktop file: path is the file itself, and id is its desktop-file id,
// which stays empty when programOfDesktopEntry reads the file.
struct DesktopEntry
{
    QString path;
    QString id;
    QString name;
    QString exec;
    bool hidden = false;
    bool application = false;
};

// Reads only the "Desktop Entry" group. hidden is set only by the exact value "true", and
// application only by the exact value "Application".
DesktopEntry readEntry(const QString &path, const QString &id)
{
    const QHash<QString, QString> values = DesktopEntries::readGroups(path).value(QStringLiteral("Desktop Entry"));
    const auto value = [&values](const char *key) {
        return DesktopEntries::unescapeValue(values.value(QLatin1String(key)));
    };
    DesktopEntry entry;
    entry.path = path;
    entry.id = id;
    entry.name = value("Name");
    entry.exec = value("Exec");
    entry.hidden = value("Hidden") == QLatin1String("true");
    entry.application = value("Type") == QLatin1String("Application");
    return entry;
}

// Every entry by its desktop-file id ("sub/app.desktop" is "sub-app.desktop"); an id in an
// earlier folder hides the same id further on.
QList<DesktopEntry> allEntries(const QStringList &folders)
{
    QList<DesktopEntry> entries;
    QSet<QString> seen;
    for (const QString &folder : folders) {
        const QDir root(folder);
        // Subfolders are searched too, which is where ids with a dash in place of a slash come
        // from.
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList paths;
        while (it.hasNext())
            paths.append(it.next());
        // Sorting fixes the order within one folder. Between "a-b.desktop" and "a/b.desktop",
        // which share the id "a-b.desktop", the first wins because '-' sorts before '/'.
        paths.sort();
        for (const QString &path : paths) {
            // Example: root "/usr/share/applications" and file ".../sub/app.desktop" give
            // "sub/app.desktop", which becomes "sub-app.desktop".
            QString id = root.relativeFilePath(path);
            id.replace(u'/', u'-');
            // The first folder to give an id keeps it, even when that entry is hidden or is not an
            // application.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            entries.append(readEntry(path, id));
        }
    }
    return entries;
}

// The arguments of an "Exec" line, with its double-quoted arguments unquoted.
QStringList execArguments(const QString &exec)
{
    QStringList arguments;
    QString current;
    bool quoted = false;
    bool started = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            // Inside quotes, a backslash takes the next character literally. Example: "echo
            // \"hi\"" in quotes becomes the single argument echo "hi".
            if (c == u'\\' && i + 1 < exec.size())
                current += exec.at(++i);
            else if (c == u'"')
                quoted = false;
            else
                current += c;
        } else if (c == u' ' || c == u'\t') {
            // A run of spaces or tabs separates arguments without producing empty ones.
            if (started)
                arguments.append(current);
            current.clear();
            started = false;
        } else {
            if (c == u'"')
                quoted = true;
            else
                current += c;
            // This is also set by an opening quote, so "" yields one empty argument.
            started = true;
        }
    }
    if (started)
        arguments.append(current);
    return arguments;
}

QString canonical(const QString &path)
{
    // canonicalFilePath resolves symlinks and gives "" for a path that does not exist. In that
    // case the path is kept as given.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

bool isScript(const QString &program)
{
    QFile file(program);
    // Only the first two bytes are read. A file that cannot be opened counts as no script.
    return file.open(QIODevice::ReadOnly) && file.read(2) == "#!";
}

} // namespace

QStringList applicationFolders()
{
    return DesktopEntries::applicationFolders();
}

QString desktopEntryForName(const QString &name, const QStringList &folders)
{
    if (name.isEmpty())
        return QString();
    // The first match in folder order wins. Only the plain "Name" key is compared, not its
    // localised variants.
    for (const DesktopEntry &entry : allEntries(folders)) {
        if (entry.application && !entry.hidden && entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return entry.path;
    }
    return QString();
}

QString desktopEntryForId(const QString &id, const QStringList &folders)
{
    if (id.isEmpty())
        return QString();
    // "org.example.App" and "org.example.App.desktop" both look for "org.example.App.desktop".
    const QString wanted = id.endsWith(QLatin1String(".desktop")) ? id : id + QStringLiteral(".desktop");
    for (const DesktopEntry &entry : allEntries(folders)) {
        // The first entry with the id decides. If it is hidden or is not an application, the
        // answer is "" without looking further.
        if (entry.id == wanted)
            return entry.application && !entry.hidden ? entry.path : QString();
    }
    return QString();
}

QString programOfDesktopEntry(const QString &path)
{
    QStringList arguments = execArguments(readEntry(path, QString()).exec);
    // "env NAME=value program ..." starts the program with changed variables.
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("env")) {
        arguments.removeFirst();
        // Drops each leading word that contains '='. Example: "env LANG=C FOO=1 /usr/bin/app %u"
        // leaves "/usr/bin/app" first.
        while (!arguments.isEmpty() && arguments.first().contains(u'='))
            arguments.removeFirst();
    }
    if (arguments.isEmpty())
        return QString();
    const QString program = arguments.first();
    // A word with a slash is used as written, but only if it is executable. A bare name is
    // searched for in PATH.
    if (program.contains(u'/'))
        return QFileInfo(program).isExecutable() ? program : QString();
    return QStandardPaths::findExecutable(program);
}

bool isProgramRunning(const QString &program)
{
    if (program.isEmpty())
        return false;
    // The canonical form lets a symlinked program match the exe links, which point at the resolved
    // file.
    const QString wanted = canonical(program);
    const bool script = isScript(program);
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Only the numeric entries of /proc are processes.
        if (pid.isEmpty() || !pid.at(0).isDigit())
            continue;
        // This gives "" when the link cannot be read, as for another user's process.
        const QString exe = QFile::symLinkTarget(proc.filePath(pid + QStringLiteral("/exe")));
        if (!exe.isEmpty() && exe == wanted)
            return true;
        // Processes of other users hide their program; their command line still names it. A
        // script runs as its interpreter with the script as first argument.
        QFile cmdline(proc.filePath(pid + QStringLiteral("/cmdline")));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // The command line is NUL-separated. Its trailing NUL leaves a last empty element, which
        // names rejects because it does not start with '/'.
        const QList<QByteArray> argv = cmdline.readAll().split('\0');
        const auto names = [&wanted](const QByteArray &argument) {
            const QString path = QString::fromLocal8Bit(argument);
            // Only absolute arguments count, canonicalised the same way as wanted.
            return path.startsWith(u'/') && canonical(path) == wanted;
        };
        // argv[0] is tried only when exe could not be read. argv[1] is tried only for a script,
        // where exe is the interpreter.
        if ((exe.isEmpty() && !argv.isEmpty() && names(argv.first())) || (script && argv.size() > 1 && names(argv.at(1))))
            return true;
    }
    return false;
}

bool isAppRunningWithName(const QString &name)
{
    const QString entry = desktopEntryForName(name);
    // An empty entry skips the scan of /proc. An empty program makes isProgramRunning answer
    // false.
    return !entry.isEmpty() && isProgramRunning(programOfDesktopEntry(entry));
}

bool isAppRunningWithDesktopId(const QString &id)
{
    const QString entry = desktopEntryForId(id);
    return !entry.isEmpty() && isProgramRunning(programOfDesktopEntry(entry));
}

} // namespace quorvel::RunningApplications
