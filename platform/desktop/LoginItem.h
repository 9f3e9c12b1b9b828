#pragma once

#include "Result.h"

#include <QString>

namespace quorvel {

// Starting the program at login: an autostart entry, $XDG_CONFIG_HOME/autostart/quorvel.desktop,
// that runs the program as it is started now.
namespace LoginItem {

// The autostart entry's file.
QString autostartFile();
// The entry's Exec value for a program: quoted as desktop files require when the
// path holds a blank or another reserved character, with its string escapes.
QString execValue(const QString &program);
// Writes the entry for the program (the running one when empty).
Result<bool> addAppAsLoginItem(const QString &program = QString());
Result<bool> deleteAppFromLoginItem();
// True when an autostart entry of ours is there and not switched off.
bool willStartAtLogin();

} // namespace LoginItem

} // namespace quorvel
