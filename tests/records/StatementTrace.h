#pragma once

#include <QMutex>
#include <QStringList>

#include <sqlite3.h>

namespace quorvel::testing {

// Records the SQL text of every statement run on any connection opened while it lives: each
// connection the store opens gets a trace hook at opening (SQLite's automatic extension), so the
// statements really run by the code under test are seen, once per run. A store keeps its
// connection per thread, so make the trace before the store's first operation.
class StatementTrace
{
public:
    StatementTrace()
    {
        active() = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&install));
    }
    ~StatementTrace()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&install));
        active() = nullptr;
    }
    StatementTrace(const StatementTrace &) = delete;
    StatementTrace &operator=(const StatementTrace &) = delete;

    QStringList statements() const
    {
        QMutexLocker lock(&m_mutex);
        return m_statements;
    }
    qsizetype runs(const QString &sql) const { return statements().count(sql); }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_statements.clear();
    }

private:
    static StatementTrace *&active()
    {
        static StatementTrace *trace = nullptr;
        return trace;
    }
    static int install(sqlite3 *db, const char **, const void *)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &record, nullptr);
        return SQLITE_OK;
    }
    static int record(unsigned, void *, void *statement, void *)
    {
        if (StatementTrace *trace = active()) {
            const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
            QMutexLocker lock(&trace->m_mutex);
            trace->m_statements.append(QString::fromUtf8(sql ? sql : ""));
        }
        return 0;
    }

    mutable QMutex m_mutex;
    QStringList m_statements;
};

} // namespace quorvel::testing
