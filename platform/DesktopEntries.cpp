/*
 * readGroups() parses ini-like files into group, key and raw value maps, and the other functions
 * build the desktop's lookups on it. These lookups find a desktop file by id in the application
 * folders, list installed ids, and resolve a MIME type's default application through
 * mimeapps.list, defaults.list and mimeinfo.cache. They also pick a localized key and turn an Exec
 * value into an argument list. Every lookup reads the files again; nothing is kept between calls.
 */
#include "DesktopEntries.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

namespace quorvel::DesktopEntries {

namespace {

const QString kDesktopEntry = QStringLiteral("Desktop Entry");

// A desktop entry that can be started here: not hidden, not a terminal program.
bool isUsable(const QString &file)
{
    // A file without a Desktop Entry group gives an empty entry, so its Exec is empty and it is
    // not usable.
    const QHash<QString, QString> entry = readGroups(file).value(kDesktopEntry);
    // Hidden and Terminal count only when they are exactly "true".
    return !entry.value(QStringLiteral("Exec")).isEmpty() && entry.value(QStringLiteral("Hidden")) != QLatin1String("true")
        && entry.value(QStringLiteral("Terminal")) != QLatin1String("true");
}

QString firstUsable(const QString &ids)
{
    // Empty parts are skipped, so "gone.desktop; ok.desktop;" returns ok.desktop when gone.desktop
    // is not installed.
    for (const QString &id : ids.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString file = desktopFilePath(id.trimmed());
        if (!file.isEmpty() && isUsable(file))
            return id.trimmed();
    }
    return QString();
}

} // namespace

Groups readGroups(const QString &path)
{
    Groups groups;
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
            // Keys before the first header go under the empty group name.
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Lines without '=', or with an empty key (starting with '='), are skipped.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!groups[group].contains(key))
            groups[group].insert(key, line.mid(equals + 1).trimmed());
    }
    return groups;
}

QString unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end is kept as it is.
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
        // An unknown escape keeps both characters: \x stays \x.
        default: out += QLatin1Char('\\'); out += next; break;
        }
    }
    return out;
}

QStringList applicationFolders()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

QString desktopFilePath(const QString &id)
{
    // An id with a slash, or without the .desktop ending, is refused before any folder is
    // searched.
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || !id.endsWith(QStringLiteral(".desktop")))
        return QString();
    for (const QString &folder : applicationFolders()) {
        const QString direct = folder + QLatin1Char('/') + id;
        if (QFileInfo(direct).isFile())
            return direct;
        // Every dash becomes a slash, so kde-foo.desktop is tried as kde/foo.desktop and
        // org-x-y.desktop only as org/x/y.desktop.
        const QString nested = folder + QLatin1Char('/') + QString(id).replace(QLatin1Char('-'), QLatin1Char('/'));
        if (QFileInfo(nested).isFile())
            return nested;
    }
    return QString();
}

QHash<QString, QString> installedEntries()
{
    QHash<QString, QString> entries;
    for (const QString &folder : applicationFolders()) {
        QDirIterator it(folder, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // A file in a subfolder has the subfolder in its id: kde/foo.desktop is kde-foo.desktop.
            const QString id = file.mid(folder.size() + 1).replace(QLatin1Char('/'), QLatin1Char('-'));
            // Folders come most important first, so the first file found for an id wins.
            if (!entries.contains(id))
                entries.insert(id, file);
        }
    }
    return entries;
}

QStringList mimeappsLists()
{
    QStringList desktops;
    // XDG_CURRENT_DESKTOP=GNOME:ubuntu gives gnome and ubuntu, lower-cased to match the file
    // names.
    for (const QString &desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops << desktop.toLower();
    // $XDG_CONFIG_HOME and $XDG_CONFIG_DIRS, then the applications folders.
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    folders << applicationFolders();
    QStringList lists;
    // In each folder the desktop-specific lists come before the plain one, for example
    // gnome-mimeapps.list, then ubuntu-mimeapps.list, then mimeapps.list.
    for (const QString &folder : folders) {
        for (const QString &desktop : desktops)
            lists << folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
        lists << folder + QLatin1Char('/') + QStringLiteral("mimeapps.list");
    }
    return lists;
}

QString userMimeappsList()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list");
}

QString defaultApplicationId(const QString &mimeType)
{
    const QString defaults = QStringLiteral("Default Applications");
    for (const QString &list : mimeappsLists()) {
        // A list whose named applications are all missing or unusable does not end the search; the
        // next list is asked.
        const QString id = firstUsable(readGroups(list).value(defaults).value(mimeType));
        if (!id.isEmpty())
            return id;
    }
    for (const QString &folder : applicationFolders()) {
        const QString id = firstUsable(readGroups(folder + QStringLiteral("/defaults.list")).value(defaults).value(mimeType));
        if (!id.isEmpty())
            return id;
    }
    for (const QString &folder : applicationFolders()) {
        const auto groups = readGroups(folder + QStringLiteral("/mimeinfo.cache"));
        const QString id = firstUsable(groups.value(QStringLiteral("MIME Cache")).value(mimeType));
        if (!id.isEmpty())
            return id;
    }
    return QString();
}

QString localizedValue(const Groups &groups, const QString &key)
{
    const QHash<QString, QString> entry = groups.value(kDesktopEntry);
    // Name[de_DE], then Name[de], then the plain key.
    const QString name = QLocale().name(); // language_TERRITORY
    const QString language = name.section(QLatin1Char('_'), 0, 0);
    // For de_DE it tries Name[de_DE], then Name[de]; an empty localized value falls through to the
    // next.
    for (const QString &locale : { name, language }) {
        const QString localized = entry.value(key + QLatin1Char('[') + locale + QLatin1Char(']'));
        if (!locale.isEmpty() && !localized.isEmpty())
            return unescapeValue(localized);
    }
    return unescapeValue(entry.value(key));
}

QStringList commandLine(const QString &exec, const QString &path, const QString &desktopFile)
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
            // Inside quotes a backslash escapes the next character; outside them it is kept
            // literally.
            if (c == QLatin1Char('\\') && i + 1 < value.size()) {
                word += value.at(++i);
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                word += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            // Setting wordStarted at the quote lets "" produce an empty argument.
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
    // An unclosed quote makes the whole value unusable.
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
        // Each %f or %F occurrence gets the plain path and each %u or %U the encoded file URL, so
        // a value naming two codes passes the file twice.
        if (w == QLatin1String("%u") || w == QLatin1String("%U")) {
            argv << url;
            fileGiven = true;
            continue;
        }
        // Icon and caption codes are dropped without an argument.
        if (w == QLatin1String("%i") || w == QLatin1String("%c"))
            continue;
        if (w == QLatin1String("%k")) {
            argv << desktopFile;
            continue;
        }
        QString plain;
        for (qsizetype i = 0; i < w.size(); ++i) {
            // A % at the end of a word has no code after it and is kept as it is.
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
    // An Exec with no words, or whose program word came out empty, counts as unparseable.
    if (argv.isEmpty() || argv.constFirst().isEmpty())
        return {};
    if (!fileGiven)
        argv << path;
    return argv;
}

} // namespace quorvel::DesktopEntries
