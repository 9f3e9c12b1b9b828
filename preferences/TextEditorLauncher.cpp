#include "TextEditorLauncher.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

Q_LOGGING_CATEGORY(lcTextEditor, "quorvel.texteditor")

namespace quorvel {

namespace {

// The groups of an ini-like file (mimeapps.list, desktop entries): group -> key -> raw value.
QHash<QString, QHash<QString, QString>> readGroups(const QString &path)
{
    QHash<QString, QHash<QString, QString>> groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    QString group;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first value of a key counts, as in the desktop's own readers.
        if (!groups[group].contains(key))
            groups[group].insert(key, line.mid(equals + 1).trimmed());
    }
    return groups;
}

// Where desktop entries live, most important first.
QStringList applicationFolders()
{
    // $XDG_DATA_HOME/applications, then those of $XDG_DATA_DIRS.
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

// The file of a desktop file id ("org.gnome.TextEditor.desktop"; "-" may stand for a subfolder).
QString desktopFilePath(const QString &id)
{
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || !id.endsWith(QStringLiteral(".desktop")))
        return QString();
    for (const QString &folder : applicationFolders()) {
        const QString direct = folder + QLatin1Char('/') + id;
        if (QFileInfo(direct).isFile())
            return direct;
        const QString nested = folder + QLatin1Char('/') + QString(id).replace(QLatin1Char('-'), QLatin1Char('/'));
        if (QFileInfo(nested).isFile())
            return nested;
    }
    return QString();
}

// The mimeapps.list files in the order the desktop reads them.
QStringList mimeappsLists()
{
    QStringList desktops;
    for (const QString &desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops << desktop.toLower();
    // $XDG_CONFIG_HOME and $XDG_CONFIG_DIRS, then the applications folders.
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    folders << applicationFolders();
    QStringList lists;
    for (const QString &folder : folders) {
        for (const QString &desktop : desktops)
            lists << folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
        lists << folder + QLatin1Char('/') + QStringLiteral("mimeapps.list");
    }
    return lists;
}

// A desktop entry that can open a file here: not hidden, not a terminal program.
bool isUsable(const QString &file)
{
    const QHash<QString, QString> entry = readGroups(file).value(QStringLiteral("Desktop Entry"));
    return !entry.value(QStringLiteral("Exec")).isEmpty() && entry.value(QStringLiteral("Hidden")) != QLatin1String("true")
        && entry.value(QStringLiteral("Terminal")) != QLatin1String("true");
}

QString firstUsable(const QString &ids)
{
    for (const QString &id : ids.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString file = desktopFilePath(id.trimmed());
        if (!file.isEmpty() && isUsable(file))
            return file;
    }
    return QString();
}

// A desktop entry's string value with its escapes (\s, \n, \t, \r, \\) undone.
QString unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: out += QLatin1Char('\\'); out += next; break;
        }
    }
    return out;
}

} // namespace

QString TextEditorLauncher::defaultApplication(const QString &mimeType)
{
    for (const QString &list : mimeappsLists()) {
        const QString ids = readGroups(list).value(QStringLiteral("Default Applications")).value(mimeType);
        const QString file = firstUsable(ids);
        if (!file.isEmpty())
            return file;
    }
    for (const QString &folder : applicationFolders()) {
        const auto groups = readGroups(folder + QStringLiteral("/defaults.list"));
        const QString file = firstUsable(groups.value(QStringLiteral("Default Applications")).value(mimeType));
        if (!file.isEmpty())
            return file;
    }
    for (const QString &folder : applicationFolders()) {
        const auto groups = readGroups(folder + QStringLiteral("/mimeinfo.cache"));
        const QString file = firstUsable(groups.value(QStringLiteral("MIME Cache")).value(mimeType));
        if (!file.isEmpty())
            return file;
    }
    return QString();
}

QStringList TextEditorLauncher::commandLine(const QString &exec, const QString &path, const QString &desktopFile)
{
    // Split into arguments: double quotes group, and inside them a backslash escapes the next
    // character.
    QStringList words;
    QList<bool> quoted;
    QString word;
    bool inQuotes = false;
    bool wordStarted = false;
    const QString value = unescapeValue(exec);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < value.size()) {
                word += value.at(++i);
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                word += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            wordStarted = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (wordStarted) {
                words << word;
                word.clear();
                wordStarted = false;
            }
        } else {
            word += c;
            wordStarted = true;
        }
    }
    if (inQuotes)
        return {};
    if (wordStarted)
        words << word;

    // Field codes: the file goes where %f, %F, %u or %U stands, else at the end.
    const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QStringList argv;
    bool fileGiven = false;
    for (const QString &w : words) {
        if (w == QLatin1String("%f") || w == QLatin1String("%F")) {
            argv << path;
            fileGiven = true;
            continue;
        }
        if (w == QLatin1String("%u") || w == QLatin1String("%U")) {
            argv << url;
            fileGiven = true;
            continue;
        }
        if (w == QLatin1String("%i") || w == QLatin1String("%c"))
            continue;
        if (w == QLatin1String("%k")) {
            argv << desktopFile;
            continue;
        }
        QString plain;
        for (qsizetype i = 0; i < w.size(); ++i) {
            if (w.at(i) == QLatin1Char('%') && i + 1 < w.size()) {
                // "%%" is a percent sign; any other code inside a word is dropped.
                if (w.at(++i) == QLatin1Char('%'))
                    plain += QLatin1Char('%');
                continue;
            }
            plain += w.at(i);
        }
        argv << plain;
    }
    if (argv.isEmpty() || argv.constFirst().isEmpty())
        return {};
    if (!fileGiven)
        argv << path;
    return argv;
}

bool TextEditorLauncher::openFile(const QString &path)
{
    const QString desktopFile = defaultApplication();
    if (desktopFile.isEmpty()) {
        qCWarning(lcTextEditor) << "no default application for plain text";
        return false;
    }
    const QString exec = readGroups(desktopFile).value(QStringLiteral("Desktop Entry")).value(QStringLiteral("Exec"));
    QStringList argv = commandLine(exec, QFileInfo(path).absoluteFilePath(), desktopFile);
    if (argv.isEmpty()) {
        qCWarning(lcTextEditor).noquote() << "cannot read the command of" << desktopFile;
        return false;
    }
    const QString program = argv.takeFirst();
    if (!QProcess::startDetached(program, argv)) {
        qCWarning(lcTextEditor).noquote() << "could not start" << program;
        return false;
    }
    return true;
}

} // namespace quorvel
