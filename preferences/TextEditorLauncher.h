#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// Opens a file in the desktop's default application for plain text, found the way
// "xdg-mime query default text/plain" finds it (mimeapps.list, then the desktop's cache), and
// started with the file as an argument, never through a shell. Opening the file itself with the
// desktop could run it, as scripts are executable.
namespace TextEditorLauncher {

// The desktop entry file of the default application for the type; "" when there is none.
QString defaultApplication(const QString &mimeType = QStringLiteral("text/plain"));
// The command line of a desktop entry's Exec value for the file: field codes replaced, quoting
// undone. Empty when the value cannot be parsed.
QStringList commandLine(const QString &exec, const QString &path, const QString &desktopFile = QString());
// True when an editor was started.
bool openFile(const QString &path);

} // namespace TextEditorLauncher

} // namespace quorvel
