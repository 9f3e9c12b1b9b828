/*
 * Opens an SQLite file into a Connection. The handle that opened it and every handle that share()
 * makes hold that Connection, and it closes when the last of them lets go. prepare() first takes a
 * statement kept in the connection's cache for the same SQL text, and only compiles anew when
 * there is none; execute() and scalar() build on prepare(). A compile or quick_check that reports
 * damage is passed to SqliteFileSeal. SqliteTransaction begins an exclusive transaction when it is
 * made and rolls it back when it goes, unless commit() ran first.
 */
#include "SqliteDatabase.h"

#include "PrivateFiles.h"
#include "SqliteFileSeal.h"
#include "SqliteStatementCache.h"

#include <QStringList>

#include <sqlite3.h>
#include <utility>

namespace quorvel {

// Owns the sqlite3 handle and its statement cache. sharedHandles counts only the live handles made
// by share(), which is not the same as the shared_ptr's use count.
struct SqliteDatabase::Connection
{
    explicit Connection(sqlite3 *handle) : db(handle) { }
    ~Connection()
    {
        // Statements still in use finalize as they go; SQLite closes once the last one has.
        statements->close();
        sqlite3_close_v2(db);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *db;
    int sharedHandles = 0;
    // Statements get this shared_ptr, so the cache stays alive after the Connection is gone.
    std::shared_ptr<SqliteStatementCache> statements = std::make_shared<SqliteStatementCache>();
};

SqliteDatabase::SqliteDatabase(const QString &path, int busyTimeoutMs) : m_path(path)
{
    // The store holds the call history: its file is made for the owner alone before SQLite
    // opens it, and SQLite gives its journal the same mode.
    if (!path.isEmpty() && path != QLatin1String(":memory:") && !path.startsWith(QLatin1String("file:")))
        PrivateFiles::preparePrivateFile(path);
    // NOMUTEX means SQLite does not serialise calls on this connection, so one handle must be used
    // by one thread at a time.
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(
        path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still return a handle: its message is taken from it, and then it must
        // be closed. m_db stays null, so isOpen() is false and errorMessage() returns m_openError.
        m_openError = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        return;
    }
    m_connection = std::make_shared<Connection>(db);
    m_db = db;
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    // With extended codes on, errorCode() returns values such as SQLITE_BUSY_SNAPSHOT. isBusy()
    // and isStorageFailure() mask these back to their primary code.
    sqlite3_extended_result_codes(m_db, 1);
}

SqliteDatabase::~SqliteDatabase()
{
    close();
}

// The source is left with m_db null and m_shared false, so its destructor's close() does not count
// it down a second time.
SqliteDatabase::SqliteDatabase(SqliteDatabase &&other) noexcept
    : m_connection(std::move(other.m_connection)), m_db(std::exchange(other.m_db, nullptr)),
      m_shared(std::exchange(other.m_shared, false)), m_path(std::move(other.m_path)),
      m_openError(std::move(other.m_openError))
{ }

SqliteDatabase &SqliteDatabase::operator=(SqliteDatabase &&other) noexcept
{
    if (this != &other) {
        // This handle's own share count, and any rollback it causes, are settled before it takes
        // the other handle's connection.
        close();
        m_connection = std::move(other.m_connection);
        m_db = std::exchange(other.m_db, nullptr);
        m_shared = std::exchange(other.m_shared, false);
        m_path = std::move(other.m_path);
        m_openError = std::move(other.m_openError);
    }
    return *this;
}

// The handle that opened the connection is not counted here; only the copies that share() makes
// are counted. A closed handle gives one with the same path and open error, and no connection.
SqliteDatabase SqliteDatabase::share() const
{
    SqliteDatabase handle;
    handle.m_path = m_path;
    handle.m_openError = m_openError;
    if (m_connection) {
        handle.m_connection = m_connection;
        handle.m_db = m_db;
        handle.m_shared = true;
        ++m_connection->sharedHandles;
    }
    return handle;
}

void SqliteDatabase::close()
{
    // The rollback runs only when all four hold: this is a shared handle, it is the last one,
    // someone else still holds the connection (use_count above one), and a transaction is open.
    // Example: the owner plus one lent handle gives use_count 2 and sharedHandles 1 → 0, so a
    // rollback. When no one else holds the connection, it is closed instead.
    if (m_connection && m_shared && --m_connection->sharedHandles == 0 && m_connection.use_count() > 1
        && !sqlite3_get_autocommit(m_db)) {
        // The connection stays open for the next operation: a transaction left open (an early
        // return past its commit) must not keep its lock until then.
        sqlite3_exec(m_db, "ROLLBACK TRANSACTION;", nullptr, nullptr, nullptr);
    }
    m_connection.reset();
    m_db = nullptr;
    m_shared = false;
}

QString SqliteDatabase::errorMessage() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : m_openError;
}

SqliteStatement SqliteDatabase::prepare(const QString &sql)
{
    if (!m_db)
        return SqliteStatement();
    // A hit reuses the compiled statement and its column-name map; the SQL text is the cache key.
    if (SqliteStatementCache::Kept kept = m_connection->statements->take(sql); kept.stmt)
        return SqliteStatement(m_db, kept.stmt, m_connection->statements, sql, std::move(kept.columns));
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &stmt, nullptr);
        rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        if (SqliteFileSeal::isDamage(rc))
            SqliteFileSeal::noteDamage(sqlite3_db_filename(m_db, "main"));
        // The invalid statement keeps m_db, so its errorMessage() still reports why the compile
        // failed.
        return SqliteStatement(m_db, nullptr);
    }
    // SQLite returns OK with a null statement for text that holds only whitespace or comments.
    if (!stmt)
        return SqliteStatement(m_db, nullptr); // a text with no statement in it
    return SqliteStatement(m_db, stmt, m_connection->statements, sql, {});
}

bool SqliteDatabase::execute(const QString &sql, const QVariantList &values)
{
    SqliteStatement statement = prepare(sql);
    if (!statement.isValid() || !statement.bindAll(values))
        return false;
    return statement.execute();
}

QVariant SqliteDatabase::scalar(const QString &sql, const QVariantList &values)
{
    SqliteStatement statement = prepare(sql);
    // A failed bind, a step error or a statement that returns no row all give an invalid QVariant.
    if (!statement.isValid() || !statement.bindAll(values) || statement.step() != SqliteStatement::Step::Row)
        return QVariant();
    return statement.valueAt(0);
}

qint64 SqliteDatabase::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int SqliteDatabase::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

bool SqliteDatabase::isBusy(int code)
{
    // Example: SQLITE_BUSY_SNAPSHOT & 0xff is SQLITE_BUSY.
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

int SqliteDatabase::errorCode() const
{
    // A handle with no connection reports SQLITE_CANTOPEN, which isStorageFailure() counts as a
    // storage failure.
    return m_db ? sqlite3_extended_errcode(m_db) : SQLITE_CANTOPEN;
}

bool SqliteDatabase::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

bool SqliteDatabase::isStorageFailure(int code)
{
    switch (code & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
        return true;
    default:
        return false;
    }
}

QString SqliteDatabase::damage()
{
    if (!m_db)
        return QString();
    // quick_check returns the single row "ok" for a whole file; otherwise it returns one row per
    // problem found.
    SqliteStatement check = prepare(QStringLiteral("PRAGMA quick_check"));
    const auto damagedBy = &SqliteFileSeal::isDamage;
    if (!check.isValid())
        return damagedBy(errorCode()) ? errorMessage() : QString();
    QStringList problems;
    while (true) {
        const SqliteStatement::Step step = check.step();
        if (step == SqliteStatement::Step::Done)
            break;
        if (step == SqliteStatement::Step::Error)
            return damagedBy(errorCode()) ? errorMessage() : QString();
        const QString line = check.textAt(0);
        // Every row is still stepped through, but only the first three problems go into the text.
        if (line != QLatin1String("ok") && problems.size() < 3)
            problems.append(line);
    }
    if (!problems.isEmpty())
        SqliteFileSeal::noteDamage(sqlite3_db_filename(m_db, "main"));
    return problems.join(QLatin1String("; "));
}

SqliteTransaction::SqliteTransaction(SqliteDatabase &db) : m_db(db)
{
    // EXCLUSIVE takes the write lock at BEGIN, so a lock conflict shows up here and not at a later
    // write.
    m_active = m_db.execute(QStringLiteral("BEGIN EXCLUSIVE TRANSACTION;"));
    if (!m_active)
        m_error = m_db.errorMessage();
}

SqliteTransaction::~SqliteTransaction()
{
    rollback();
}

bool SqliteTransaction::commit()
{
    if (!m_active)
        return false;
    // Cleared before the COMMIT runs, so the destructor's rollback() never runs a second time
    // after a failed commit.
    m_active = false;
    if (m_db.execute(QStringLiteral("COMMIT TRANSACTION;")))
        return true;
    // The reason is kept before the rollback replaces it; SQLite may have ended the transaction
    // itself already (a full disk), and then there is nothing to roll back.
    m_error = m_db.errorMessage();
    if (m_db.inTransaction())
        m_db.execute(QStringLiteral("ROLLBACK TRANSACTION;"));
    return false;
}

void SqliteTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_db.inTransaction())
        m_db.execute(QStringLiteral("ROLLBACK TRANSACTION;"));
}

} // namespace quorvel
