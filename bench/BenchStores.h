#pragma once

#include "SqliteDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <random>
#include <sqlite3.h>

namespace quorvel::bench {

// Wall-clock seconds that work takes.
inline double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor time of the whole process (every thread) that work takes. On a machine shared with
// other jobs it varies far less than wall-clock time, which also counts waiting for a processor.
inline double processorSeconds(const std::function<void()> &work)
{
    timespec start {};
    timespec end {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    work();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
    return double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
}

// Runs the measured work and the bare baseline once per iteration (after prepare, untimed). The
// iteration time is the measured one; the counters give both in milliseconds and their ratio,
// in wall-clock time and in processor time ("cpu_ratio"). beforeBare, untimed, puts the process
// where prepare left the measured work (the same caches warm or cold) before the baseline runs.
inline void compareWithBare(benchmark::State &state, const char *measuredCounter, const std::function<void()> &prepare,
    const std::function<void()> &measured, const std::function<void()> &bare,
    const std::function<void()> &beforeBare = {})
{
    double measuredTotal = 0;
    double bareTotal = 0;
    double measuredCpu = 0;
    double bareCpu = 0;
    for (auto _ : state) {
        prepare();
        double measuredTime = 0;
        measuredCpu += processorSeconds([&] { measuredTime = seconds(measured); });
        if (beforeBare)
            beforeBare();
        bareCpu += processorSeconds([&] { bareTotal += seconds(bare); });
        measuredTotal += measuredTime;
        state.SetIterationTime(measuredTime);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters[measuredCounter] = measuredTotal / iterations * 1000.0;
    state.counters["bare_ms"] = bareTotal / iterations * 1000.0;
    state.counters["ratio"] = bareTotal > 0 ? measuredTotal / bareTotal : 0.0;
    state.counters["cpu_ms"] = measuredCpu / iterations * 1000.0;
    state.counters["bare_cpu_ms"] = bareCpu / iterations * 1000.0;
    state.counters["cpu_ratio"] = bareCpu > 0 ? measuredCpu / bareCpu : 0.0;
}

// A bare statement prepared once and kept on its connection, as the program keeps its own: each
// run only binds and steps it.
class KeptStatement
{
public:
    KeptStatement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~KeptStatement() { sqlite3_finalize(m_stmt); }
    KeptStatement(const KeptStatement &) = delete;
    KeptStatement &operator=(const KeptStatement &) = delete;

    // The statement, reset for a new run.
    sqlite3_stmt *fresh()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        return m_stmt;
    }

    // Runs it and reads every column of every row (as a row of a list is read).
    int readAll()
    {
        int rows = 0;
        while (sqlite3_step(m_stmt) == SQLITE_ROW) {
            ++rows;
            readRow(m_stmt);
        }
        return rows;
    }

    // Every column of the statement's row, each as what it holds: a number as a number, a text
    // as its text, as the program reads a call. (A number read as text is written out by SQLite
    // first, work the program never asks for.)
    static void readRow(sqlite3_stmt *stmt)
    {
        const int columns = sqlite3_column_count(stmt);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                benchmark::DoNotOptimize(sqlite3_column_int64(stmt, c));
                break;
            case SQLITE_FLOAT:
                benchmark::DoNotOptimize(sqlite3_column_double(stmt, c));
                break;
            default:
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                break;
            }
        }
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// Fills the store's file with count calls of profile 1, spread evenly over the five years up to
// 15 June 2025, from 4,000 numbers of which every second one has a cached name.
inline void fillCallHistory(const QString &path, int count)
{
    SqliteDatabase db(path);
    SqliteTransaction transaction(db);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> numberPick(0, 3999);
    std::uniform_int_distribution<int> statePick(1, 3);
    const qint64 now = QDateTime(QDate(2025, 6, 15), QTime(12, 0)).toSecsSinceEpoch();
    const qint64 span = 5LL * 365 * 86400;
    SqliteStatement insert = db.prepare(
        QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, line, duration) "
                       "VALUES (1, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < count; ++i) {
        insert.reset();
        const qint64 when = now - span + span * i / count;
        insert.bindAll({ statePick(random), double(when - when % 60),
            QStringLiteral("030%1").arg(numberPick(random), 6, 10, QLatin1Char('0')),
            QStringLiteral("Fon %1").arg(i % 4), QStringLiteral("555%1").arg(i % 3),
            QStringLiteral("0:%1").arg(i % 60, 2, 10, QLatin1Char('0')) });
        insert.execute();
    }
    SqliteStatement caller
        = db.prepare(QStringLiteral("INSERT INTO caller (phonenumber, name, abid, label) VALUES (?, ?, '', '')"));
    for (int n = 0; n < 4000; n += 2) {
        caller.reset();
        caller.bindAll({ QStringLiteral("030%1").arg(n, 6, 10, QLatin1Char('0')), QStringLiteral("Caller %1").arg(n) });
        caller.execute();
    }
    transaction.commit();
}

} // namespace quorvel::bench
