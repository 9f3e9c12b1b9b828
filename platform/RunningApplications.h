#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// Whether an application runs: its desktop entry in the XDG data folders names its program, and
// the process table says whether a process of that program is alive.
namespace RunningApplications {

// The "applications" folders of the XDG data folders, the user's own first.
QStringList applicationFolders();

// The desktop entry whose name ("Name") is the given one, ignoring case; "" when none.
QString desktopEntryForName(const QString &name, const QStringList &folders = applicationFolders());
// The desktop entry of a desktop-file id ("org.example.App", with or without ".desktop"); "" when none.
QString desktopEntryForId(const QString &id, const QStringList &folders = applicationFolders());
// The program its "Exec" line starts, as an absolute path; "" when it names none that exists.
QString programOfDesktopEntry(const QString &path);
// Whether a process of the program (an absolute path) runs.
bool isProgramRunning(const QString &program);

bool isAppRunningWithName(const QString &name);
bool isAppRunningWithDesktopId(const QString &id);

} // namespace RunningApplications

} // namespace quorvel
