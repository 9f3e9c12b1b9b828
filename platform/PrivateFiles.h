#pragma once

#include <QString>

class QFileDevice;

namespace quorvel {

// The program's own folders and files hold the call history, recordings, faxes and router
// pages: only their owner may read them, whatever the umask. Files the user exports to a place
// of their choice are written normally and keep the umask.
namespace PrivateFiles {

// Makes the folder (and any missing folder above it) with mode 0700; a folder that already
// exists loses the access of group and others, and keeps the owner's bits as the user set them
// (a read-only folder stays read-only). False when it could not be made.
bool makePrivateFolder(const QString &path);

// Gives an open file mode 0600 before anything is written to it (for a QSaveFile: its
// temporary file, which replaces the target on commit).
bool restrictToOwner(QFileDevice &file);

// Creates an empty file with mode 0600 unless it exists; an existing one loses the access of
// group and others (the owner's bits stay as they are).
// For files that a library creates by itself (the SQLite store, whose journal takes its mode).
bool preparePrivateFile(const QString &path);

// Whether the user made the existing folder or file read-only (a folder set to 0500, a read-only
// mount): the program reads from it and writes nothing there. Root is never refused.
bool isMadeReadOnly(const QString &path);

} // namespace PrivateFiles
} // namespace quorvel
