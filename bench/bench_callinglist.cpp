// The caller-list store against bare SQLite on 100,000 calls over five years: the first page of
// all calls with day headers, a search, and the counters. Each benchmark times the store
// operation as its iteration time and reports the same rows read by a bare prepared statement
// on an open connection, and the ratio of the two.

#include "BenchStores.h"
#include "QVCallinglist.h"
#include "SqliteDatabase.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <sqlite3.h>

using namespace quorvel;

namespace {

// One hundred thousand rows spread over five years puts roughly 55 calls on each day, so the first
// page of 50 never reaches the end of the table.
constexpr int callCount = 100'000;
// Must match the profile 1 that fillCallHistory writes and that every bare SQL string filters on.
const QString profile = QStringLiteral("1");

class StoreFixture
{
public:
    // A function-local static, so the file is filled once, on the first benchmark that runs, and
    // all three benchmarks share it.
    static StoreFixture &instance()
    {
        static StoreFixture fixture;
        return fixture;
    }

    QVCallinglist &store() { return *m_store; }
    sqlite3 *bare() { return m_bare.handle(); }

private:
    // The bare connection is opened last, after the fill's transaction has committed and the smart
    // lists exist.
    StoreFixture()
    {
        const QString path = m_dir.filePath(QStringLiteral("Quorvel.db"));
        m_store = std::make_unique<QVCallinglist>(path);
        bench::fillCallHistory(path, callCount);
        // The two smart lists are what the today and missedMeyer count queries in BM_Counters
        // stand against on the bare side.
        m_store->insertSmartList(profile, QStringLiteral("Today"), { { 0, 0, QString() } });
        m_store->insertSmartList(
            profile, QStringLiteral("Missed Meyer"), { { 6, 2, QString() }, { 1, 2, QStringLiteral("12") } });
        m_bare = SqliteDatabase(path);
    }

    // Declared first, so the directory exists before the store opens its file and is removed only
    // after both connections are gone.
    QTemporaryDir m_dir;
    std::unique_ptr<QVCallinglist> m_store;
    SqliteDatabase m_bare;
};

double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the SQL with the bound texts/integers and reads every column of every row.
void bareQuery(sqlite3 *db, const char *sql, const std::function<void(sqlite3_stmt *)> &bind)
{
    // Each run prepares and finalizes its statement, so the bare time includes the prepare. Every
    // column is read as text, which makes SQLite write each number out as text first.
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    bind(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(stmt);
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
    }
    sqlite3_finalize(stmt);
}

// Each iteration runs the store work and then the bare work. Only the store time becomes the
// iteration time. For example, 2 ms against 0.5 ms gives a ratio of 4; a bare total of zero gives
// a ratio of 0 instead of a division by zero.
void compare(benchmark::State &state, const std::function<void()> &storeWork, const std::function<void()> &bareWork)
{
    double storeTotal = 0;
    double bareTotal = 0;
    for (auto _ : state) {
        const double storeTime = seconds(storeWork);
        bareTotal += seconds(bareWork);
        storeTotal += storeTime;
        state.SetIterationTime(storeTime);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["store_ms"] = storeTotal / iterations * 1000.0;
    state.counters["bare_ms"] = bareTotal / iterations * 1000.0;
    state.counters["ratio"] = bareTotal > 0 ? storeTotal / bareTotal : 0.0;
}

// The trailing space lets the benchmarks append their clauses. COALESCE turns the missing name of
// every uncached number, half of the 4,000, into an empty string.
const char *const listSql
    = "SELECT callinglist.rowid AS rowid, callinglist.*, COALESCE( caller.name,  '' ) AS name, "
      "COALESCE( caller.abid,  '' ) AS abid, COALESCE( caller.label,  '' ) AS label FROM callinglist "
      "LEFT JOIN caller ON callinglist.phonenumber = caller.phonenumber WHERE callinglist.profile = 1 ";

void BM_FirstPageAllCalls(benchmark::State &state)
{
    StoreFixture &fixture = StoreFixture::instance();
    const std::string sql
        = std::string(listSql) + " GROUP BY callinglist.rowid ORDER BY callinglist.calldate DESC LIMIT 50";
    compare(
        state,
        [&] {
            fixture.store().getCallerlistForProfile(
                profile, 0, QString(), QString(), QStringLiteral("callinglist.calldate"), QStringLiteral("DESC"), 50);
        },
        [&] { bareQuery(fixture.bare(), sql.c_str(), [](sqlite3_stmt *) {}); });
    // Taken from the store's list as the last iteration left it.
    state.counters["rows"] = static_cast<double>(fixture.store().csvList().size());
}

void BM_Search(benchmark::State &state)
{
    StoreFixture &fixture = StoreFixture::instance();
    // One parameter, ?1, is used in all five LIKEs and bound once. Formatting the date with
    // localtime runs on every row.
    const std::string sql = std::string(listSql)
        + " AND ( callinglist.phonenumber LIKE ?1 ESCAPE '\\' OR callinglist.extension LIKE ?1 ESCAPE '\\' "
          "OR callinglist.line LIKE ?1 ESCAPE '\\' OR caller.name LIKE ?1 ESCAPE '\\' "
          "OR STRFTIME('%d.%m.%Y %H:%M',calldate,'unixepoch','localtime') LIKE ?1 ESCAPE '\\' ) "
          " GROUP BY callinglist.rowid ORDER BY callinglist.calldate DESC LIMIT 50";
    compare(
        state,
        [&] {
            fixture.store().getCallerlistForProfile(profile, 0, QStringLiteral("1234"), QString(),
                QStringLiteral("callinglist.calldate"), QStringLiteral("DESC"), 50);
        },
        [&] {
            bareQuery(fixture.bare(), sql.c_str(),
                [](sqlite3_stmt *stmt) { sqlite3_bind_text(stmt, 1, "%1234%", -1, SQLITE_STATIC); });
        });
    state.counters["calls"] = fixture.store().currentListCounter();
}

void BM_Counters(benchmark::State &state)
{
    StoreFixture &fixture = StoreFixture::instance();
    // Local midnight on 1 June 2025, two weeks and a half day before the last filled call, so the
    // count after it covers the newest part of the history.
    const qint64 reference = QDateTime(QDate(2025, 6, 1), QTime(0, 0)).toSecsSinceEpoch();
    // Called once, before the timed loop, not on every iteration.
    fixture.store().unsetlastSavedDateForNewCalls();
    const std::string today
        = std::string("SELECT count(callinglist.rowid) as cnt FROM callinglist LEFT JOIN caller ON "
                      "callinglist.phonenumber = caller.phonenumber WHERE callinglist.profile = 1 AND ( "
                      "STRFTIME('%Y-%m-%d',callinglist.calldate,'unixepoch','localtime') = "
                      "STRFTIME('%Y-%m-%d',?,'unixepoch','localtime') ) ");
    const std::string missedMeyer
        = std::string("SELECT count(callinglist.rowid) as cnt FROM callinglist LEFT JOIN caller ON "
                      "callinglist.phonenumber = caller.phonenumber WHERE callinglist.profile = 1 "
                      "AND ( callinglist.callstate = 2 AND caller.name LIKE '%12%' ESCAPE '\\' ) ");
    compare(
        state, [&] { fixture.store().refreshCallsCounterForProfile(profile); },
        [&] {
            sqlite3 *db = fixture.bare();
            // Four bare queries per iteration stand against the single store refresh.
            bareQuery(db, "SELECT count(rowid) as cnt, callstate FROM callinglist WHERE profile = 1 GROUP BY callstate",
                [](sqlite3_stmt *) {});
            bareQuery(db, "SELECT count(rowid) as cnt FROM callinglist WHERE callinglist.profile = 1 AND calldate > ?",
                [&](sqlite3_stmt *stmt) { sqlite3_bind_int64(stmt, 1, reference); });
            bareQuery(db, today.c_str(),
                [](sqlite3_stmt *stmt) { sqlite3_bind_int64(stmt, 1, QDateTime::currentSecsSinceEpoch()); });
            bareQuery(db, missedMeyer.c_str(), [](sqlite3_stmt *) {});
        });
    // callsCounter may be null; in that case the counter reports 0 entries.
    state.counters["entries"] = fixture.store().callsCounter() ? fixture.store().callsCounter()->size() : 0;
}

} // namespace

// With manual time, the reported time is the store time passed to SetIterationTime, not the loop's
// own clock.
BENCHMARK(BM_FirstPageAllCalls)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Counters)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
