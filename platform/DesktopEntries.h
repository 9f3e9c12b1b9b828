#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace quorvel {

// Reading desktop entries and the desktop's default applications (mimeapps.list) the way the
// freedesktop.org rules and xdg-mime do, with the XDG folders from QStandardPaths.
namespace DesktopEntries {

using Groups = QHash<QString, QHash<QString, QString>>;

// The groups of an ini-like file (mimeapps.list, desktop entries): group -> key -> raw value.
// The first value of a key counts, as in the desktop's own readers.
Groups readGroups(const QString &path);
// A desktop entry's string value with its escapes (\s, \n, \t, \r, \\) undone.
QString unescapeValue(const QString &value);
// Where desktop entries live, most important first: $XDG_DATA_HOME/applications, then those of
// $XDG_DATA_DIRS.
QStringList applicationFolders();
// The file of a desktop file id ("org.gnome.TextEditor.desktop"; "-" may stand for a subfolder);
// "" when no folder has it.
QString desktopFilePath(const QString &id);
// Every installed desktop file id with its file; an id in a more important folder hides the same
// id further down.
QHash<QString, QString> installedEntries();
// The mimeapps.list files in the order the desktop reads them.
QStringList mimeappsLists();
// The user's own mimeapps.list, where defaults are written.
QString userMimeappsList();
// The id of the default application for the type: the "Default Applications" of the
// mimeapps.list files, then defaults.list, then the desktop's cache; the first id whose entry is
// installed and can be run. "" when there is none.
QString defaultApplicationId(const QString &mimeType);
// The command line of a desktop entry's Exec value for the file: field codes replaced, quoting
// undone. Empty when the value cannot be parsed.
QStringList commandLine(const QString &exec, const QString &path, const QString &desktopFile = QString());
// The localized value of a key in the "Desktop Entry" group (Name[de_DE], Name[de], Name).
QString localizedValue(const Groups &groups, const QString &key);

} // namespace DesktopEntries

} // namespace quorvel
