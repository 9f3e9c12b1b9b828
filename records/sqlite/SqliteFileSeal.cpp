#include "SqliteFileSeal.h"

#include "AtomicFile.h"
#include "SqliteDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <sqlite3.h>
#include <sys/stat.h>

namespace quorvel::SqliteFileSeal {

namespace {

constexpr qint64 kHeaderSize = 100;

// Files in which this process met damage, by their canonical paths: never sealed in this run,
// whatever else it did (not even a new file made in the place of a damaged one).
QMutex damagedMutex;
QSet<QString> damagedFiles;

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

bool seal(const QString &path, int lockWaitMs)
{
    // A file that is gone is not made again here, and one found damaged is not vouched for.
    if (!QFile::exists(path) || damageMetIn(path))
        return false;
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
