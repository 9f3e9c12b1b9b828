#pragma once

#include "SqliteStatement.h"

#include <QString>
#include <QVariantList>

#include <memory>

struct sqlite3;

namespace quorvel {

// A connection to an SQLite file, closed when its last handle goes away. A connection that meets
// another connection's lock waits (busy timeout) rather than failing at once.
//
// share() hands out further handles on the same connection (a kept connection lent to one
// operation at a time). When the last of these shared handles goes while a transaction it began
// is still open, the transaction is rolled back, so a kept connection never holds a lock between
// operations.
class SqliteDatabase
{
public:
    static constexpr int defaultBusyTimeoutMs = 30000;

    SqliteDatabase() = default;
    explicit SqliteDatabase(const QString &path, int busyTimeoutMs = defaultBusyTimeoutMs);
    ~SqliteDatabase();
    SqliteDatabase(SqliteDatabase &&other) noexcept;
    SqliteDatabase &operator=(SqliteDatabase &&other) noexcept;
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // Another handle on this connection (closed handles give a closed one).
    SqliteDatabase share() const;

    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    QString errorMessage() const;

    // An invalid statement when the SQL does not compile (or the connection is closed).
    SqliteStatement prepare(const QString &sql);
    // Prepares, binds and runs a statement to its end.
    bool execute(const QString &sql, const QVariantList &values = {});
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {});

    qint64 lastInsertRowId() const;
    int changes() const;
    // The extended result code of the last failed call on this connection.
    int errorCode() const;
    // Whether a transaction is open. SQLite ends one by itself after some failures (a full disk,
    // an I/O error), and the statements after that would each run on their own.
    bool inTransaction() const;
    // Failures of the file rather than of a statement: full, unreadable, damaged, read-only.
    static bool isStorageFailure(int code);
    // Another connection holds the lock (the busy time-out ran out).
    static bool isBusy(int code);

    // Reads the whole file to see whether it is damaged. Empty when it is whole; otherwise what
    // is wrong. A file that is only locked or cannot be read at the moment counts as whole.
    QString damage();

    sqlite3 *handle() const { return m_db; }

private:
    struct Connection;
    void close();

    std::shared_ptr<Connection> m_connection;
    sqlite3 *m_db = nullptr;
    bool m_shared = false;
    QString m_path;
    QString m_openError;
};

// "BEGIN EXCLUSIVE TRANSACTION" for the lifetime of the object; rolled back unless committed.
class SqliteTransaction
{
public:
    explicit SqliteTransaction(SqliteDatabase &db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    bool isActive() const { return m_active; }
    bool commit();
    void rollback();
    // Why the transaction did not begin or commit (SQLite's own text, before any rollback).
    QString errorMessage() const { return m_error; }

private:
    SqliteDatabase &m_db;
    bool m_active = false;
    QString m_error;
};

} // namespace quorvel
