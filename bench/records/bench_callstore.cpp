// The caller-list store on 1,000,000 calls of 100,000 callers: the first page of all calls, the
// next page ("Show more calls"), searches, the counters and the latest callers of the status
// menu, each against the bare indexed query that answers the same question on an open
// connection with its statement prepared once and kept, as the store keeps its own (a page
// ordered by date with LIMIT 50, the page after the last call shown, the same page of a search,
// the counts of each kind of call and of the new calls, the counts of smart lists, and a walk
// down the (profile, callstate, calldate) index that stops at the fifth new number of each kind,
// with their names).
// Each benchmark times the store operation as its iteration time; "ratio" is store time over
// bare time, "cpu_ratio" the same in processor time.

#include "BenchStores.h"
#include "CallMemos.h"
#include "QVCallinglist.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <string>
#include <unordered_set>
#include <vector>

using namespace quorvel;

namespace {

constexpr int callCount = 1'000'000;
constexpr int callers = 100'000;
const QString profile = QStringLiteral("1");

// The local time's offset for the bare search's dates, asked once per day of UTC as a careful
// hand-written query would (the day of a change asked moment by moment).
void bareLocalOffset(sqlite3_context *context, int, sqlite3_value **values)
{
    thread_local long long keptDay = std::numeric_limits<long long>::min();
    thread_local int keptOffset = 0;
    thread_local bool wholeDay = false;
    const auto ask = [](long long secs) {
        const time_t moment = static_cast<time_t>(secs);
        struct tm local = {};
        localtime_r(&moment, &local);
        return static_cast<int>(local.tm_gmtoff);
    };
    const long long secs = sqlite3_value_int64(values[0]);
    const long long day = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    if (day != keptDay) {
        keptDay = day;
        keptOffset = ask(day * 86400);
        wholeDay = ask(day * 86400 + 86399) == keptOffset;
    }
    sqlite3_result_int(context, wholeDay ? keptOffset : ask(secs));
}

const char *const pageSql
    = "SELECT callinglist.rowid AS rowid, callinglist.*, COALESCE(caller.name, ''), COALESCE(caller.abid, ''), "
      "COALESCE(caller.label, '') FROM callinglist LEFT JOIN caller ON callinglist.phonenumber = caller.phonenumber "
      "WHERE callinglist.profile = 1 ORDER BY callinglist.calldate DESC, callinglist.rowid ASC LIMIT 50";
const char *const nextPageSql
    = "SELECT callinglist.rowid AS rowid, callinglist.*, COALESCE(caller.name, ''), COALESCE(caller.abid, ''), "
      "COALESCE(caller.label, '') FROM callinglist LEFT JOIN caller ON callinglist.phonenumber = caller.phonenumber "
      "WHERE callinglist.profile = 1 AND callinglist.calldate <= ?1 AND (callinglist.calldate < ?1 OR "
      "callinglist.rowid > ?2) ORDER BY callinglist.calldate DESC, callinglist.rowid ASC LIMIT 50";
// A search of every field the list shows, the date as the list writes it in local time.
const char *const searchSql
    = "SELECT callinglist.rowid AS rowid, callinglist.*, COALESCE(caller.name, ''), COALESCE(caller.abid, ''), "
      "COALESCE(caller.label, '') FROM callinglist LEFT JOIN caller ON callinglist.phonenumber = caller.phonenumber "
      "WHERE callinglist.profile = 1 AND ( callinglist.phonenumber LIKE ?1 ESCAPE '\\' OR callinglist.extension "
      "LIKE ?1 ESCAPE '\\' OR callinglist.line LIKE ?1 ESCAPE '\\' OR caller.name LIKE ?1 ESCAPE '\\' OR "
      "STRFTIME('%d.%m.%Y %H:%M', calldate + bare_localoffset(calldate), 'unixepoch') LIKE ?1 ESCAPE '\\' ) "
      "ORDER BY callinglist.calldate DESC, callinglist.rowid ASC LIMIT 50";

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
    bench::KeptStatement &page() { return *m_page; }
    bench::KeptStatement &nextPage() { return *m_nextPage; }
    bench::KeptStatement &search() { return *m_search; }
    bench::KeptStatement &searchWithoutDates() { return *m_searchWithoutDates; }

    ~StoreFixture()
    {
        m_page.reset();
        m_nextPage.reset();
        m_search.reset();
        m_searchWithoutDates.reset();
        sqlite3_close(m_bare);
    }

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
        sqlite3_create_function_v2(
            m_bare, "bare_localoffset", 1, SQLITE_UTF8, nullptr, &bareLocalOffset, nullptr, nullptr, nullptr);
        m_page = std::make_unique<bench::KeptStatement>(m_bare, pageSql);
        m_nextPage = std::make_unique<bench::KeptStatement>(m_bare, nextPageSql);
        m_search = std::make_unique<bench::KeptStatement>(m_bare, searchSql);
        std::string withoutDates = searchSql;
        const std::string dateClause = " OR STRFTIME('%d.%m.%Y %H:%M', calldate + bare_localoffset(calldate), "
                                       "'unixepoch') LIKE ?1 ESCAPE '\\'";
        withoutDates.erase(withoutDates.find(dateClause), dateClause.size());
        m_searchWithoutDates = std::make_unique<bench::KeptStatement>(m_bare, withoutDates.c_str());
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QVCallinglist> m_store;
    sqlite3 *m_bare = nullptr;
    std::unique_ptr<bench::KeptStatement> m_page;
    std::unique_ptr<bench::KeptStatement> m_nextPage;
    std::unique_ptr<bench::KeptStatement> m_search;
    std::unique_ptr<bench::KeptStatement> m_searchWithoutDates;
};


// Runs the SQL and reads every column of every row (a statement made for one run only).
void bareQuery(sqlite3 *db, const char *sql)
{
    bench::KeptStatement statement(db, sql);
    statement.fresh();
    statement.readAll();
}

void compare(benchmark::State &state, const std::function<void()> &storeWork, const std::function<void()> &bareWork)
{
    bench::compareWithBare(state, "store_ms", [] {}, storeWork, bareWork);
}

// The window's first page as it asks for it (dates written for the shown rows only).
CallerlistPage storePage(const QString &search, const std::optional<CallerlistPosition> &after = std::nullopt)
{
    CallerlistQueryOptions options;
    options.dates = CallerlistDates::OnDemand;
    options.after = after;
    return StoreFixture::instance().store().callerlistPageForProfile(
        profile, 0, search, QString(), QStringLiteral("callinglist.calldate"), QStringLiteral("DESC"), 50, options);
}

void BM_FirstPageOfAMillionCalls(benchmark::State &state)
{
    StoreFixture &fixture = StoreFixture::instance();
    int calls = 0;
    int bareRows = 0;
    compare(
        state, [&] { calls = storePage(QString()).count; },
        [&] {
            fixture.page().fresh();
            bareRows = fixture.page().readAll();
        });
    state.counters["calls"] = calls;
    if (calls != bareRows)
        state.SkipWithError("the store and the bare query read different pages");
}

// "Show more calls" far down the list: the page after the 10,000th call.
void BM_NextPageOfAMillionCalls(benchmark::State &state)
{
    StoreFixture &fixture = StoreFixture::instance();
    CallerlistPage shown = storePage(QString());
    for (int page = 1; page < 200; ++page)
        shown.append(storePage(QString(), shown.end));
    const CallerlistPosition end = *shown.end;
    int calls = 0;
    int bareRows = 0;
    compare(
        state, [&] { calls = storePage(QString(), end).count; },
        [&] {
            sqlite3_stmt *next = fixture.nextPage().fresh();
            sqlite3_bind_int64(next, 1, end.sortValue.toLongLong());
            sqlite3_bind_int64(next, 2, end.rowId);
            bareRows = fixture.nextPage().readAll();
        });
    state.counters["shown"] = static_cast<double>(shown.count);
    state.counters["calls"] = calls;
    // The earlier way, once: the whole list from the top again, 50 calls longer.
    state.counters["reread_ms"] = bench::seconds([&] {
        benchmark::DoNotOptimize(StoreFixture::instance().store().callerlistPageForProfile(profile, 0, QString(),
            QString(), QStringLiteral("callinglist.calldate"), QStringLiteral("DESC"), shown.count + 50,
            CallerlistQueryOptions { CallerlistDates::OnDemand }));
    }) * 1000.0;
    if (calls != bareRows)
        state.SkipWithError("the store and the bare query read different pages");
}

// The first page of a search: "1234" finds 50 calls soon (numbers and dates), "12345678" finds
// nothing, so both read every call of the location.
void BM_SearchInAMillionCalls(benchmark::State &state)
{
    StoreFixture &fixture = StoreFixture::instance();
    const QString text = state.range(0) == 0 ? QStringLiteral("1234") : QStringLiteral("12345678");
    const QByteArray pattern = "%" + text.toUtf8() + "%";
    // Eight digits in a row are in no date the list writes ("dd.MM.yyyy HH:mm"): a query written
    // for that text asks no date, as the store's own does not.
    bench::KeptStatement &bareSearch = state.range(0) == 0 ? fixture.search() : fixture.searchWithoutDates();
    int calls = 0;
    int bareRows = 0;
    compare(
        state, [&] { calls = storePage(text).count; },
        [&] {
            sqlite3_stmt *search = bareSearch.fresh();
            sqlite3_bind_text(search, 1, pattern.constData(), -1, SQLITE_STATIC);
            bareRows = bareSearch.readAll();
        });
    state.counters["calls"] = calls;
    if (calls != bareRows)
        state.SkipWithError("the store and the bare query found different pages");
    // The earlier way, once: SQLite's 'localtime' for every call's date.
    std::string localtimeSql = searchSql;
    const std::string offsetDate = "calldate + bare_localoffset(calldate), 'unixepoch'";
    localtimeSql.replace(localtimeSql.find(offsetDate), offsetDate.size(), "calldate, 'unixepoch', 'localtime'");
    bench::KeptStatement localtime(fixture.bare(), localtimeSql.c_str());
    state.counters["localtime_ms"] = bench::seconds([&] {
        sqlite3_bind_text(localtime.fresh(), 1, pattern.constData(), -1, SQLITE_STATIC);
        localtime.readAll();
    }) * 1000.0;
}

// The side table's fixed counts found bare, with the statements kept: the calls of each state
// over its range of the (profile, callstate) index (the states of this store are 1 to 3), all
// calls as their sum, and the new calls after the reference time. Answers all calls.
qint64 bareFixedCounts(sqlite3 *db, qint64 newCallsReference)
{
    static bench::KeptStatement ofState(db, "SELECT count(*) FROM callinglist WHERE profile = 1 AND callstate IS ?");
    static bench::KeptStatement newCalls(db, "SELECT count(rowid) FROM callinglist WHERE profile = 1 AND calldate > ?");
    qint64 all = 0;
    for (const int callState : { 1, 2, 3 }) {
        sqlite3_stmt *count = ofState.fresh();
        sqlite3_bind_int(count, 1, callState);
        if (sqlite3_step(count) == SQLITE_ROW)
            all += sqlite3_column_int64(count, 0);
    }
    sqlite3_stmt *count = newCalls.fresh();
    sqlite3_bind_int64(count, 1, newCallsReference);
    if (sqlite3_step(count) == SQLITE_ROW)
        benchmark::DoNotOptimize(sqlite3_column_int64(count, 0));
    // Left reset, so that no read stays open on the connection.
    ofState.fresh();
    newCalls.fresh();
    return all;
}

// The side table's counts without smart lists: incoming, outgoing, missed, all and new calls.
// "one_count_ms" is the earlier reference, once: a single count of all calls, which tells none of
// the others.
void BM_CountersOfAMillionCalls(benchmark::State &state)
{
    StoreFixture &fixture = StoreFixture::instance();
    fixture.store().unsetlastSavedDateForNewCalls();
    fixture.store().refreshCallsCounterForProfile(profile);
    const qint64 reference = fixture.store().lastSavedDateForNewCalls();
    qint64 bareAll = 0;
    compare(
        state, [&] { fixture.store().refreshCallsCounterForProfile(profile); },
        [&] { bareAll = bareFixedCounts(fixture.bare(), reference); });
    const qint64 all = fixture.store().callsCounter() ? fixture.store().callsCounter()->all : 0;
    state.counters["all"] = static_cast<double>(all);
    if (all != bareAll)
        state.SkipWithError("the store and the bare counts differ");
    state.counters["one_count_ms"]
        = bench::seconds([&] { bareQuery(fixture.bare(), "SELECT count(*) FROM callinglist WHERE profile = 1"); })
        * 1000.0;
}

// The smart lists users keep: a name, a kind of call in this month, a part of the number.
const char *const smartListCounts[] = {
    "SELECT count(rowid) FROM callinglist WHERE profile = 1 AND ( phonenumber IN (SELECT phonenumber FROM caller "
    "WHERE name LIKE '%Caller 12%' ESCAPE '\\') )",
    "SELECT count(rowid) FROM callinglist WHERE profile = 1 AND ( callstate = 2 AND "
    "STRFTIME('%m',calldate,'unixepoch','localtime') = STRFTIME('%m',?1,'unixepoch','localtime') )",
    "SELECT count(rowid) FROM callinglist WHERE profile = 1 AND ( phonenumber LIKE '%03012%' ESCAPE '\\' )",
};

// The same counts as the store made them before: the name cache joined to every call.
const char *const joinedSmartListCounts[] = {
    "SELECT count(callinglist.rowid) FROM callinglist LEFT JOIN caller ON callinglist.phonenumber = "
    "caller.phonenumber WHERE callinglist.profile = 1 AND ( caller.name LIKE '%Caller 12%' ESCAPE '\\' )",
    "SELECT count(callinglist.rowid) FROM callinglist LEFT JOIN caller ON callinglist.phonenumber = "
    "caller.phonenumber WHERE callinglist.profile = 1 AND ( callinglist.callstate = 2 AND "
    "STRFTIME('%m',callinglist.calldate,'unixepoch','localtime') = STRFTIME('%m',?1,'unixepoch','localtime') )",
    "SELECT count(callinglist.rowid) FROM callinglist LEFT JOIN caller ON callinglist.phonenumber = "
    "caller.phonenumber WHERE callinglist.profile = 1 AND ( callinglist.phonenumber LIKE '%03012%' ESCAPE '\\' )",
};

// The side table's counts with three smart lists, against the same counts bare (the fixed ones
// as above, each list's count by the query a careful hand writes for its rules, statements
// kept). "fixed_ms" is when the fixed lists' counts are told, before the smart lists are
// counted; "joined_ms" is the earlier way of the lists' counts, once: the name cache joined to
// every call.
void BM_SmartListCountsOfAMillionCalls(benchmark::State &state)
{
    StoreFixture &fixture = StoreFixture::instance();
    QVCallinglist &store = fixture.store();
    const QList<QList<SmartCondition>> lists = {
        { { SmartColumnName, SmartTextContains, QStringLiteral("Caller 12") } },
        { { SmartColumnCallState, SmartCallMissed, QString() }, { SmartColumnDate, SmartDateThisMonth, QString() } },
        { { SmartColumnNumber, SmartTextContains, QStringLiteral("03012") } },
    };
    QList<qint64> ids;
    for (const QList<SmartCondition> &rules : lists)
        ids.append(store.insertSmartList(profile, QStringLiteral("List %1").arg(ids.size()), rules));
    store.unsetlastSavedDateForNewCalls();
    store.refreshCallsCounterForProfile(profile);
    const qint64 reference = store.lastSavedDateForNewCalls();
    std::vector<std::unique_ptr<bench::KeptStatement>> kept;
    for (const char *sql : smartListCounts)
        kept.push_back(std::make_unique<bench::KeptStatement>(fixture.bare(), sql));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QList<qint64> bareCounts;
    const auto bareSmartCounts = [&] {
        QList<qint64> counts;
        for (const auto &statement : kept) {
            sqlite3_stmt *count = statement->fresh();
            if (sqlite3_bind_parameter_count(count) > 0)
                sqlite3_bind_int64(count, 1, now);
            counts.append(sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : -1);
            statement->fresh();
        }
        return counts;
    };
    double fixedTotal = 0;
    std::chrono::steady_clock::time_point started;
    std::optional<std::chrono::steady_clock::time_point> fixedTold;
    const QMetaObject::Connection told = QObject::connect(&store, &QVCallinglist::callsCounterChanged, [&] {
        if (!fixedTold)
            fixedTold = std::chrono::steady_clock::now();
    });
    compare(
        state,
        [&] {
            fixedTold.reset();
            started = std::chrono::steady_clock::now();
            store.refreshCallsCounterForProfile(profile);
            if (fixedTold)
                fixedTotal += std::chrono::duration<double>(*fixedTold - started).count();
        },
        [&] {
            bareFixedCounts(fixture.bare(), reference);
            bareCounts = bareSmartCounts();
        });
    QObject::disconnect(told);
    state.counters["fixed_ms"] = fixedTotal / static_cast<double>(state.iterations()) * 1000.0;
    const QList<qint64> storeCounts = store.callsCounter() ? store.callsCounter()->smartLists : QList<qint64>();
    for (int i = 0; i < storeCounts.size(); ++i)
        state.counters["list" + std::to_string(i)] = static_cast<double>(storeCounts.at(i));
    if (storeCounts != bareCounts)
        state.SkipWithError("the store and the bare queries counted different calls");
    state.counters["joined_ms"] = bench::seconds([&] {
        for (const char *sql : joinedSmartListCounts) {
            bench::KeptStatement statement(fixture.bare(), sql);
            sqlite3_stmt *count = statement.fresh();
            if (sqlite3_bind_parameter_count(count) > 0)
                sqlite3_bind_int64(count, 1, now);
            statement.readAll();
        }
    }) * 1000.0;
    for (const qint64 id : ids)
        store.deleteSmartListForID(id, -1);
}

// The latest callers found bare: per kind (incoming, then missed) the calls newest first from the
// index until five numbers not met before, each number's cached name read as it is found.
int bareLatestCallers(sqlite3 *db)
{
    // Prepared once and kept, as the store keeps its statements.
    static bench::KeptStatement keptWalk(db,
        "SELECT phonenumber FROM callinglist WHERE profile = 1 AND callstate = ? AND phonenumber != '' "
        "ORDER BY calldate DESC");
    static bench::KeptStatement keptName(db, "SELECT name, abid, label FROM caller WHERE phonenumber = ? LIMIT 1");
    std::unordered_set<std::string> taken;
    int found = 0;
    for (const int state : { 1, 2 }) {
        sqlite3_stmt *walk = keptWalk.fresh();
        sqlite3_bind_int(walk, 1, state);
        int ofState = 0;
        while (ofState < CallMemos::recentCallsPerKind && sqlite3_step(walk) == SQLITE_ROW) {
            const auto *number = reinterpret_cast<const char *>(sqlite3_column_text(walk, 0));
            if (!taken.insert(number).second)
                continue;
            ++ofState;
            sqlite3_stmt *name = keptName.fresh();
            sqlite3_bind_text(name, 1, number, -1, SQLITE_TRANSIENT);
            if (sqlite3_step(name) == SQLITE_ROW) {
                for (int c = 0; c < 3; ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(name, c));
            }
        }
        found += ofState;
    }
    // Left reset, so that no read stays open on the connection.
    keptWalk.fresh();
    keptName.fresh();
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
BENCHMARK(BM_NextPageOfAMillionCalls)->UseManualTime()->Unit(benchmark::kMillisecond);
// A search reads for most of a second or more, so one run each would be all the benchmark takes:
// on a busy machine one run's ratio swung from 0.72 to 1.56 with the same build.
BENCHMARK(BM_SearchInAMillionCalls)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CountersOfAMillionCalls)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmartListCountsOfAMillionCalls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
