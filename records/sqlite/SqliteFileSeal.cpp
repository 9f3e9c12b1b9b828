#include "SqliteFileSeal.h"

#include "AtomicFile.h"
#include "SqliteDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QHash>
#include <QSet>

#include <atomic>

#include <sqlite3.h>
#include <sys/stat.h>

namespace quorvel::SqliteFileSeal {

namespace {

constexpr qint64 kHeaderSize = 100;

// Files in which this process met damage, by their canonical paths: never sealed in this run,
// whatever else it did (not even a new file made in the place of a damaged one).
QMutex damagedMutex;
QSet<QString> damagedFiles;

// The store files this process opened: their device and inode at the opening, and their state
// (size, modification and change times) after this process's last write. Only a file that is
// still that one, unchanged since, is sealed: a store copied or renamed into place while the
// program runs is not vouched for.
struct Opened
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified = {};
    timespec changed = {};
};
QMutex openedMutex;
QHash<QString, Opened> openedFiles;
std::atomic<bool> anyOpened { false };

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

Opened stateOf(const struct stat &info)
{
    return { info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim };
}

// Whether the file at path is the one opened, as this process last left it.
bool asLeftByThisProcess(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    struct stat info = {};
    if (canonical.isEmpty() || ::stat(QFile::encodeName(canonical).constData(), &info) != 0)
        return false;
    QMutexLocker lock(&openedMutex);
    const auto found = openedFiles.constFind(canonical);
    if (found == openedFiles.cend())
        return false;
    const Opened &opened = found.value();
    return opened.device == info.st_dev && opened.inode == info.st_ino && opened.size == info.st_size
        && sameTime(opened.modified, info.st_mtim) && sameTime(opened.changed, info.st_ctim);
}

bool damageMetIn(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    QMutexLocker lock(&damagedMutex);
    return !canonical.isEmpty() && damagedFiles.contains(canonical);
}

// The file's identity as the note keeps it; empty when it cannot be read whole.
QByteArray identityOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(kHeaderSize);
    if (header.size() != kHeaderSize)
        return {};
    QByteArray identity = "1";
    for (const qint64 value :
        { qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size), qint64(info.st_mtim.tv_sec),
            qint64(info.st_mtim.tv_nsec), qint64(info.st_ctim.tv_sec), qint64(info.st_ctim.tv_nsec) })
        identity += ' ' + QByteArray::number(value);
    return identity + ' ' + header.toHex() + '\n';
}

// A journal beside the file belongs to a write that did not finish: SQLite plays it back at the
// next read, and the file may not be what was left.
bool journalBeside(const QString &path)
{
    for (const char *suffix : { "-journal", "-wal" }) {
        if (QFile::exists(path + QLatin1String(suffix)))
            return true;
    }
    return false;
}

// The note's text; empty when there is none.
QByteArray noteText(const QString &path)
{
    QFile note(notePath(path));
    return note.open(QIODevice::ReadOnly) ? note.read(4096) : QByteArray();
}

} // namespace

QString notePath(const QString &path)
{
    return path + QStringLiteral(".whole");
}

bool isDamage(int code)
{
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

void noteDamage(const char *fileName)
{
    const QString canonical
        = fileName && *fileName ? QFileInfo(QFile::decodeName(fileName)).canonicalFilePath() : QString();
    if (canonical.isEmpty())
        return;
    {
        QMutexLocker lock(&damagedMutex);
        damagedFiles.insert(canonical);
    }
    // The note of an earlier run no longer vouches for the file, even if this run ends abruptly.
    QFile::remove(notePath(canonical));
    QFile::remove(notePath(QFile::decodeName(fileName)));
}

void noteOpened(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    struct stat info = {};
    if (canonical.isEmpty() || ::stat(QFile::encodeName(canonical).constData(), &info) != 0)
        return;
    QMutexLocker lock(&openedMutex);
    openedFiles.insert(canonical, stateOf(info));
    anyOpened = true;
}

void noteWritten(const char *fileName)
{
    if (!anyOpened || !fileName || !*fileName)
        return;
    struct stat info = {};
    if (::stat(fileName, &info) != 0)
        return;
    QMutexLocker lock(&openedMutex);
    // Found by identity: a file put in the opened one's place is not the one written.
    for (Opened &opened : openedFiles) {
        if (opened.device == info.st_dev && opened.inode == info.st_ino)
            opened = stateOf(info);
    }
}

bool seal(const QString &path, int lockWaitMs)
{
    // A file that is gone is not made again here, and one found damaged is not vouched for.
    if (!QFile::exists(path) || damageMetIn(path))
        return false;
    // Nor one that this process did not open, or that something else changed or replaced since
    // its last write here; the note of an earlier run no longer fits it either.
    if (!asLeftByThisProcess(path)) {
        QFile::remove(notePath(path));
        return false;
    }
    SqliteDatabase db(path, lockWaitMs);
    // The write lock keeps every SQLite writer out while the identity is taken; nothing is written.
    if (!db.isOpen() || !db.execute(QStringLiteral("BEGIN IMMEDIATE TRANSACTION;")))
        return false;
    const QByteArray identity = journalBeside(path) ? QByteArray() : identityOf(path);
    // A run that changed nothing finds its note as it left it and writes nothing.
    const bool written = !identity.isEmpty()
        && (noteText(path) == identity || AtomicFile::write(notePath(path), identity, AtomicFile::Access::Private));
    db.execute(QStringLiteral("ROLLBACK TRANSACTION;"));
    return written;
}

bool isSealed(const QString &path)
{
    const QByteArray noted = noteText(path);
    if (noted.isEmpty())
        return false;
    if (!journalBeside(path) && noted == identityOf(path))
        return true;
    // A note that no longer fits vouches for nothing; the end of this run writes a new one.
    QFile::remove(notePath(path));
    return false;
}

} // namespace quorvel::SqliteFileSeal
