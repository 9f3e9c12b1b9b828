#pragma once

#include <QString>

namespace quorvel {

// Tells whether an SQLite file is still exactly the one this program last left in good order,
// so that its opening can skip reading the whole file for damage.
//
// The program notes the file as it opens it (noteOpened), and each of its writes notes the file's
// state after it (noteWritten). When the program ends, seal() writes a note beside the file with the file's identity: device,
// inode, size, modification and change times (to the nanosecond) and its 100-byte header, taken
// while a write lock keeps every SQLite writer out. Opening asks isSealed(): it matches only when
// nothing has written, replaced, renamed or cut the file since, and no journal of an unfinished
// write lies beside it. A crash after a write, a copied-in file, a write by anyone and any damage
// that came through the file system all fail the match; damage met by a statement removes the
// note at once. A run that changes nothing leaves the note as it was.
namespace SqliteFileSeal {

// The note's path for the SQLite file at path.
QString notePath(const QString &path);

// The program opened the SQLite file at path: its device and inode, and its state now.
void noteOpened(const QString &path);
// A write of this process on the file of that name ended (a commit or a rollback): its state now
// is the one this process left. A file that is not the one opened is not taken for it.
void noteWritten(const char *fileName);

// Notes the file at path as left in good order now. False, and no note, when the file is not the
// one noteOpened() saw (same device and inode) or changed since this process last wrote it, when a
// writer holds it (waited for at most lockWaitMs), or when the note cannot be written.
bool seal(const QString &path, int lockWaitMs = 200);

// Whether the file at path is the one its note describes. A note that does not fit is removed.
bool isSealed(const QString &path);

// Notes that a statement on the file of that name met damage: its note is removed and it is not
// sealed in this run.
void noteDamage(const char *fileName);

// Whether an SQLite result code says the file is damaged.
bool isDamage(int code);

} // namespace SqliteFileSeal

} // namespace quorvel
