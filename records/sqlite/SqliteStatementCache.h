#pragma once

#include "SqliteStatement.h"

#include <QString>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quorvel {

// The prepared statements of one connection, kept by their SQL text for the next use: the same
// query run again skips compiling it. A statement is taken out while in use, so two users of one
// text get two statements, and is put back reset (no lock held, no values bound). Once the
// connection closes, statements still in use are finalized when they are done.
//
// Not thread-safe, as the connection it belongs to is used by one thread at a time.
class SqliteStatementCache
{
public:
    static constexpr std::size_t capacity = 32;

    SqliteStatementCache() = default;
    ~SqliteStatementCache();
    SqliteStatementCache(const SqliteStatementCache &) = delete;
    SqliteStatementCache &operator=(const SqliteStatementCache &) = delete;

    struct Kept
    {
        sqlite3_stmt *stmt = nullptr; // null when none is kept for the text
        SqliteStatement::ColumnNames columns;
    };

    // A kept statement for the text, with the column names found for it.
    Kept take(const QString &sql);
    // Keeps the statement (the least recently used one goes when full), or finalizes it once
    // the cache is closed.
    void put(const QString &sql, sqlite3_stmt *stmt, SqliteStatement::ColumnNames columns = {});
    // Finalizes every kept statement; later ones are finalized as they come back.
    void close();

    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry
    {
        QString sql;
        Kept kept;
    };
    std::vector<Entry> m_entries; // least recently used first
    bool m_closed = false;
};

} // namespace quorvel
