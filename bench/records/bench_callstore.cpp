// The caller-list store on 1,000,000 calls of 100,000 callers: the first page of all calls, a
// search, the counters and the latest callers of the status menu, each against the bare indexed
// query that answers the same question on an open connection (a page ordered by date with LIMIT
// 50, the same page of a search, a count of the location's calls, and a walk down the (profile,
// callstate, calldate) index that stops at the fifth new number of each kind, with their names).
// Each benchmark times the store operation as its iteration time; "ratio" is store time over
// bare time.

#include "BenchStores.h"
#include "CallMemos.h"
#include "QVCallinglist.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <string>
#include <unordered_set>

using namespace quorvel;

namespace {

constexpr int callCount = 1'000'000;
constexpr int callers = 100'000;
const QString profile = QStringLiteral("1");

class StoreFixture
{
public:
    static StoreFixture &instance()
    {
        static StoreFixture fixture;
        return fixture;
    }

    QVCallinglist &store() { return *m_store; }
    sqlite3 *bare() { return m_bare; }

    ~StoreFixture() { sqlite3_close(m_bare); }

private:
    StoreFixture()
    {
        const QString path = m_dir.filePath(QStringLiteral("Quorvel.db"));
        m_store = std::make_unique<QVCallinglist>(path);
        sqlite3_open(path.toUtf8().constData(), &m_bare);
        sqlite3_exec(m_bare, "BEGIN EXCLUSIVE TRANSACTION;", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(m_bare,
            "INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, line, duration) "
            "VALUES (1, ?, ?, ?, ?, ?, ?)",
            -1, &insert, nullptr);
        std::mt19937 random(42);
        std::uniform_int_distribution<int> numberPick(0, callers - 1);
        std::uniform_int_distribution<int> statePick(1, 3);
        const qint64 now = QDateTime(QDate(2026, 12, 14), QTime(12, 0)).toSecsSinceEpoch();
        const qint64 span = 5LL * 365 * 86400;
        for (int i = 0; i < callCount; ++i) {
            const qint64 when = now - span + span * i / callCount;
            const std::string number = "030" + std::to_string(1000000 + numberPick(random));
            const std::string extension = "Fon " + std::to_string(i % 4);
            const std::string line = "555" + std::to_string(i % 3);
            sqlite3_reset(insert);
            sqlite3_bind_int(insert, 1, statePick(random));
            sqlite3_bind_int64(insert, 2, when - when % 60);
            sqlite3_bind_text(insert, 3, number.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, extension.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 5, line.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 6, "0:42", -1, SQLITE_STATIC);
            sqlite3_step(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_prepare_v2(m_bare, "INSERT INTO caller (phonenumber, name, abid, label) VALUES (?, ?, '', '')", -1,
            &insert, nullptr);
        for (int n = 0; n < callers; n += 2) {
            const std::string number = "030" + std::to_string(1000000 + n);
            const std::string name = "Caller " + std::to_string(n);
            sqlite3_reset(insert);
            sqlite3_bind_text(insert, 1, number.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(m_bare, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QVCallinglist> m_store;
    sqlite3 *m_bare = nullptr;
};


// Runs the SQL and reads every column of every row.
void bareQuery(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(stmt);
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
    }
    sqlite3_finalize(stmt);
}

void compare(benchmark::State &state, const std::function<void()> &storeWork, const std::function<void()> &bareWork)
{
    bench::compareWithBare(state, "store_ms", [] {}, storeWork, bareWork);
}

void BM_FirstPageOfAMillionCalls(benchmark::State &state)
{
    StoreFixture &fixture = StoreFixture::instance();
    compare(
        state,
        [&] {
            fixture.store().getCallerlistForProfile(
                profile, 0, QString(), QString(), QStringLiteral("callinglist.calldate"), QStringLiteral("DESC"), 50);
        },
        [&] {
            bareQuery(fixture.bare(),
                "SELECT callinglist.rowid AS rowid, callinglist.*, caller.name, caller.abid, caller.label FROM "
                "callinglist LEFT JOIN caller ON callinglist.phonenumber = caller.phonenumber WHERE "
                "callinglist.profile = 1 ORDER BY callinglist.calldate DESC LIMIT 50");
        });
    state.counters["rows"] = static_cast<double>(fixture.store().csvList().size());
}

void BM_SearchInAMillionCalls(benchmark::State &state)
{
    StoreFixture &fixture = StoreFixture::instance();
    compare(
        state,
        [&] {
            fixture.store().getCallerlistForProfile(profile, 0, QStringLiteral("1234"), QString(),
                QStringLiteral("callinglist.calldate"), QStringLiteral("DESC"), 50);
        },
        [&] {
            bareQuery(fixture.bare(),
                "SELECT callinglist.rowid AS rowid, callinglist.*, caller.name, caller.abid, caller.label FROM "
                "callinglist LEFT JOIN caller ON callinglist.phonenumber = caller.phonenumber WHERE "
                "callinglist.profile = 1 AND ( callinglist.phonenumber LIKE '%1234%' ESCAPE '\\' OR "
                "callinglist.extension LIKE '%1234%' ESCAPE '\\' OR callinglist.line LIKE '%1234%' ESCAPE '\\' OR "
                "caller.name LIKE '%1234%' ESCAPE '\\' OR STRFTIME('%d.%m.%Y %H:%M',calldate,'unixepoch','localtime') "
                "LIKE '%1234%' ESCAPE '\\' ) ORDER BY callinglist.calldate DESC LIMIT 50");
        });
    state.counters["calls"] = fixture.store().currentListCounter();
}

void BM_CountersOfAMillionCalls(benchmark::State &state)
{
    StoreFixture &fixture = StoreFixture::instance();
    fixture.store().unsetlastSavedDateForNewCalls();
    compare(
        state, [&] { fixture.store().refreshCallsCounterForProfile(profile); },
        [&] { bareQuery(fixture.bare(), "SELECT count(*) FROM callinglist WHERE profile = 1"); });
    state.counters["all"] = fixture.store().callsCounter() ? fixture.store().callsCounter()->all : 0;
}

// The latest callers found bare: per kind (incoming, then missed) the calls newest first from the
// index until five numbers not met before, each number's cached name read as it is found.
int bareLatestCallers(sqlite3 *db)
{
    sqlite3_stmt *walk = nullptr;
    sqlite3_prepare_v2(db,
        "SELECT phonenumber FROM callinglist WHERE profile = 1 AND callstate = ? AND phonenumber != '' "
        "ORDER BY calldate DESC",
        -1, &walk, nullptr);
    sqlite3_stmt *name = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, abid, label FROM caller WHERE phonenumber = ? LIMIT 1", -1, &name, nullptr);
    std::unordered_set<std::string> taken;
    int found = 0;
    for (const int state : { 1, 2 }) {
        sqlite3_reset(walk);
        sqlite3_bind_int(walk, 1, state);
        int ofState = 0;
        while (ofState < CallMemos::recentCallsPerKind && sqlite3_step(walk) == SQLITE_ROW) {
            const auto *number = reinterpret_cast<const char *>(sqlite3_column_text(walk, 0));
            if (!taken.insert(number).second)
                continue;
            ++ofState;
            sqlite3_reset(name);
            sqlite3_bind_text(name, 1, number, -1, SQLITE_TRANSIENT);
            if (sqlite3_step(name) == SQLITE_ROW) {
                for (int c = 0; c < 3; ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(name, c));
            }
        }
        found += ofState;
    }
    sqlite3_finalize(walk);
    sqlite3_finalize(name);
    return found;
}

// The status menu's latest callers. "grouped_ms" is the earlier way, once: every call of each
// kind grouped by number and ordered by its latest call.
void BM_LatestCallersOfAMillionCalls(benchmark::State &state)
{
    StoreFixture &fixture = StoreFixture::instance();
    qsizetype entries = 0;
    int bareFound = 0;
    compare(
        state, [&] { entries = CallMemos::getLastRecentCallsForProfile(fixture.store(), profile, {}).size(); },
        [&] { bareFound = bareLatestCallers(fixture.bare()); });
    state.counters["entries"] = static_cast<double>(entries);
    if (entries != bareFound)
        state.SkipWithError("the store and the bare walk found different numbers of callers");
    state.counters["grouped_ms"] = bench::seconds([&] {
        for (const int callState : { 1, 2 }) {
            const std::string sql = "SELECT callinglist.phonenumber, COALESCE(caller.name, '') FROM callinglist LEFT "
                                    "JOIN caller ON callinglist.phonenumber = caller.phonenumber WHERE "
                                    "callinglist.profile = 1 AND callinglist.callstate = "
                + std::to_string(callState)
                + " AND callinglist.phonenumber != '' GROUP BY callinglist.phonenumber ORDER BY "
                  "MAX(callinglist.calldate) DESC LIMIT 5";
            bareQuery(fixture.bare(), sql.c_str());
        }
    }) * 1000.0;
}

} // namespace

BENCHMARK(BM_LatestCallersOfAMillionCalls)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstPageOfAMillionCalls)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchInAMillionCalls)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountersOfAMillionCalls)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
