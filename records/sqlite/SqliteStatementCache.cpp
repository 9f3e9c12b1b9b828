#include "SqliteStatementCache.h"

#include <sqlite3.h>

namespace quorvel {

SqliteStatementCache::~SqliteStatementCache()
{
    close();
}

SqliteStatementCache::Kept SqliteStatementCache::take(const QString &sql)
{
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
        if (entry->sql == sql) {
            Kept kept = std::move(entry->kept);
            m_entries.erase(std::next(entry).base());
            return kept;
        }
    }
    return {};
}

void SqliteStatementCache::put(const QString &sql, sqlite3_stmt *stmt, SqliteStatement::ColumnNames columns)
{
    if (!stmt)
        return;
    // Reset at once: a statement stopped before its last row would otherwise keep its read
    // lock (and bound text it does not own) until its next use.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (m_closed) {
        sqlite3_finalize(stmt);
        return;
    }
    if (m_entries.size() >= capacity) {
        sqlite3_finalize(m_entries.front().kept.stmt);
        m_entries.erase(m_entries.begin());
    }
    m_entries.push_back({ sql, { stmt, std::move(columns) } });
}

void SqliteStatementCache::close()
{
    m_closed = true;
    for (const Entry &entry : m_entries)
        sqlite3_finalize(entry.kept.stmt);
    m_entries.clear();
}

} // namespace quorvel
