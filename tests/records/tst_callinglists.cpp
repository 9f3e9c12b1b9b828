/*
 * Tests how QVCallinglist builds a profile's call list from its SQLite store: filters, smart
 * lists, search, sort columns and directions, paging with continuation, cancellation, the
 * new-calls reference and the counter array. It also tests the date helpers CallDateFormatter,
 * CompiledDateFormat and LocalTimeOffsets that write the rows' texts. Each test builds its own
 * CallinglistFixture and fills it through insertCall, insertCaller or raw SQL. It then runs a
 * query and checks the resulting list, where day headers and call rows stand as CallinglistItem
 * variants. The helpers shape and numbers reduce that list to text so the expectations stay short.
 * Tests that make a location current rely on cleanup to clear it, because the current location's
 * hidden numbers and date pattern change every query.
 */
#include "CallDateFormatter.h"
#include "CallinglistFixture.h"
#include "QVCallinglist.h"
#include "CompiledDateFormat.h"
#include "LocalTimeOffsets.h"
#include "QVPreferencesManager.h"
#include "SqliteDatabase.h"
#include "StatementTrace.h"

#include <QScopeGuard>
#include <QTest>

using namespace quorvel;
using namespace Qt::StringLiterals;
using quorvel::testing::CallinglistFixture;
using quorvel::testing::StatementTrace;
using quorvel::testing::strings;

namespace {

// Every query here reads profile 1; the call of profile 2 and the bookkeeping row of profile -1
// must never show up.
const QString profile = QStringLiteral("1");

// The list as compact text: "H:<count>" for a header, the number for a call.
QStringList shape(const QList<CallinglistItem> &items)
{
    QStringList out;
    for (const CallinglistItem &item : items) {
        // A day of two calls reads "H:2"; the header's count is appended after the prefix.
        if (isDayHeader(item))
            out << QStringLiteral("H:") + std::get<CallinglistDayHeaderRow>(item).callCount;
        else
            out << std::get<CallinglistRow>(item).phoneNumber;
    }
    return out;
}

// Keeps only the call rows, so filter and search tests can compare numbers without caring where
// headers fall.
QStringList numbers(const QList<CallinglistItem> &items)
{
    QStringList out;
    for (const CallinglistItem &item : items) {
        if (!isDayHeader(item))
            out << std::get<CallinglistRow>(item).phoneNumber;
    }
    return out;
}

} // namespace

class TestCallinglists : public QObject
{
    Q_OBJECT

private:
    // Runs the store's list query for profile 1 with the call list's defaults, date newest first
    // and 50 calls, and returns the numbers of the calls it built. searchColumn comes last here so
    // most callers can leave it out, although the store takes it before the order.
    QStringList list(CallinglistFixture &fixture, int filter, const QString &search = QString(),
        const QString &order = QStringLiteral("callinglist.calldate"),
        const QString &direction = QStringLiteral("DESC"), int limit = 50, const QString &searchColumn = QString())
    {
        fixture.store().getCallerlistForProfile(profile, filter, search, searchColumn, order, direction, limit);
        return numbers(fixture.store().csvList());
    }

    // Calls of profile 1 on three days with each state, one call of profile 2, bookkeeping rows.
    void fillStandard(CallinglistFixture &fixture)
    {
        fixture.insertCall(1, 1, CallinglistFixture::local(2025, 6, 3, 9, 0), QStringLiteral("0301"),
            QStringLiteral("Küche"), QStringLiteral("5551"));
        fixture.insertCall(1, 2, CallinglistFixture::local(2025, 6, 3, 8, 0), QStringLiteral("0302"),
            QStringLiteral("Fon 1"), QStringLiteral("5552"));
        fixture.insertCall(1, 3, CallinglistFixture::local(2025, 6, 2, 18, 0), QStringLiteral("0303"),
            QStringLiteral("Fon 1"), QStringLiteral("5551"));
        fixture.insertCall(1, 1, CallinglistFixture::local(2025, 6, 1, 7, 30), QStringLiteral("0304"),
            QStringLiteral("Büro"), QStringLiteral("5551"));
        fixture.insertCall(2, 1, CallinglistFixture::local(2025, 6, 3, 10, 0), QStringLiteral("0399"));
        // Voicemail and fax bookkeeping plus a profile -1 row dated a day after the newest call;
        // none of the results below shows these as calls.
        fixture.store().updateLastDateForVoicemailForProfile(profile);
        fixture.store().updateLastDateForFaxForProfile(profile);
        fixture.db().execute(QStringLiteral("INSERT INTO callinglist VALUES (-1, 0, ?, '', '', '', '')"),
            { CallinglistFixture::local(2025, 6, 4) });
        // Cached names for three of the four numbers; 0302 stays without one. The apostrophe,
        // percent sign and underscore are used by the search rows.
        fixture.insertCaller(
            QStringLiteral("0301"), QStringLiteral("Anna O'Brien"), QStringLiteral("AB-1"), QStringLiteral("mobile"));
        fixture.insertCaller(QStringLiteral("0303"), QStringLiteral("100% Meyer_Co"));
        fixture.insertCaller(QStringLiteral("0304"), QStringLiteral("Zed"));
    }

    // Makes a location with this profile number current, so its hidden numbers and date pattern
    // apply to the queries that follow.
    static std::shared_ptr<QVPreferences> makeCurrentLocation(qint64 number)
    {
        auto prefs = QVPreferences::initWithProfileID(number);
        QVPreferencesManager::sharedManager().setCurrentPreferences(prefs);
        return prefs;
    }

private slots:
    // Clears any location a test made current, so the next fixture runs with no hidden numbers and
    // the default pattern.
    void cleanup() { QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr); }

    // Newest first, each day gets a header holding its call count, followed by that day's calls:
    // two on 3 June, then one each on 2 and 1 June.
    void rowsAndDayHeadersInTheirPositions()
    {
        CallinglistFixture fixture;
        fillStandard(fixture);
        QVCallinglist &store = fixture.store();
        QCOMPARE(list(fixture, 0), strings({ "0301", "0302", "0303", "0304" }));
        QCOMPARE(shape(store.csvList()), strings({ "H:2", "0301", "0302", "H:1", "0303", "H:1", "0304" }));
        QCOMPARE(store.currentListCounter(), 4);

        const auto items = store.csvList();
        // A header fills the same positions as a call row: 0 the day text, 1 the count, 2 to 7
        // empty strings, 8 and 9 the value -1.
        const auto &header = std::get<CallinglistDayHeaderRow>(items.at(0));
        // The tests run in the C locale, which has no patterns of its own.
        QCOMPARE(header.value(0).toString(), QStringLiteral("03.06.2025"));
        QCOMPARE(header.value(1).toString(), QStringLiteral("2"));
        for (int position = 2; position < 8; ++position)
            QCOMPARE(header.value(position), QVariant(QString()));
        QCOMPARE(header.value(8).toInt(), -1);
        QCOMPARE(header.value(9).toInt(), -1);

        const auto &call = std::get<CallinglistRow>(items.at(1));
        // The positions are the date text, cached name, number, extension, line, duration, the two
        // further caller texts, state, row id and the stored moment.
        const QVariantList expected
            = { QStringLiteral("03.06.2025 09:00"), QStringLiteral("Anna O'Brien"), QStringLiteral("0301"),
                  QStringLiteral("Küche"), QStringLiteral("5551"), QStringLiteral("0:01"), QStringLiteral("AB-1"),
                  QStringLiteral("mobile"), 1, call.rowId, CallinglistFixture::local(2025, 6, 3, 9, 0) };
        for (int position = 0; position < CallinglistRow::positionCount; ++position)
            QCOMPARE(call.value(position), expected.at(position));
        QVERIFY(call.rowId > 0);
        // A call without a cached name has empty texts, not missing ones.
        const auto &unnamed = std::get<CallinglistRow>(items.at(2));
        QCOMPARE(unnamed.name, QString());
        QVERIFY(!unnamed.name.isNull());
    }

    // Profile 9 has no calls, so no headers are made and the counter stays 0.
    void emptyResult()
    {
        CallinglistFixture fixture;
        fillStandard(fixture);
        fixture.store().getCallerlistForProfile(QStringLiteral("9"), 0, QString(), QString(), QString(), QString(), 50);
        QVERIFY(fixture.store().csvList().isEmpty());
        QCOMPARE(fixture.store().currentListCounter(), 0);
    }

    void filters_data()
    {
        // Codes 1 to 3 pick states 1, 2 and 3; 0, 4, 5 and codes far outside any range read every
        // call.
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("expected");
        const QStringList all = strings({ "0301", "0302", "0303", "0304" });
        QTest::newRow("incoming") << 1 << strings({ "0301", "0304" });
        QTest::newRow("missed") << 2 << strings({ "0302" });
        QTest::newRow("outgoing") << 3 << strings({ "0303" });
        for (int code : { 0, 4, 5, -3, 1000 })
            QTest::addRow("all calls %d", code) << code << all;
        // No smart list exists: the smart-list codes select every call.
        QTest::newRow("missing smart list") << 12 << all;
    }

    void filters()
    {
        QFETCH(int, filter);
        QFETCH(QStringList, expected);
        CallinglistFixture fixture;
        fillStandard(fixture);
        QCOMPARE(list(fixture, filter), expected);
    }

    // With two smart lists stored, codes 7 to 9 all give the first list's missed call, 10 gives
    // the second list's call 0303 and 11 gives every call.
    void smartListCodes()
    {
        CallinglistFixture fixture;
        fillStandard(fixture);
        QVCallinglist &store = fixture.store();
        store.insertSmartList(profile, QStringLiteral("Missed"), { { 6, 2, QString() } });
        store.insertSmartList(profile, QStringLiteral("Outgoing"), { { 6, 1, QString() } });
        for (int code : { 7, 8, 9 })
            QCOMPARE(list(fixture, code), strings({ "0302" }));
        QCOMPARE(list(fixture, 10), strings({ "0303" }));
        QCOMPARE(list(fixture, 11).size(), 4);
    }

    void pagingLimitsCallRows()
    {
        CallinglistFixture fixture;
        const QDateTime start = CallinglistFixture::local(2025, 1, 1, 0, 30);
        // Sixty calls six hours apart from 00:30, four a day, cycling through the three states.
        for (int i = 0; i < 60; ++i)
            fixture.insertCall(1, 1 + i % 3, start.addSecs(i * 6 * 3600), QStringLiteral("0%1").arg(i));
        // The limit counts calls, not headers. Newest first it keeps calls 10 to 59, and since
        // call i falls on day i / 4 they cover days 2 to 14.
        QCOMPARE(list(fixture, 0, {}, QStringLiteral("callinglist.calldate"), QStringLiteral("DESC"), 50).size(), 50);
        QCOMPARE(fixture.store().currentListCounter(), 50);
        // Four calls a day: 50 calls span 13 runs, each with its header.
        QCOMPARE(fixture.store().csvList().size(), 50 + 13);
        // A limit of 0 means no limit: all 60 calls.
        QCOMPARE(list(fixture, 0, {}, QStringLiteral("callinglist.calldate"), QStringLiteral("DESC"), 0).size(), 60);
    }

    // "Show more calls" reads only the next page, from where the shown one ended: page after
    // page put together is the whole list, in every order, with calls of one moment cut apart
    // by a page's end, values the key lacks (which SQL sorts first) and day headers that run on
    // across pages.
    void pagesContinueWhereTheyEnded_data()
    {
        // Each row reads the list whole once, then in pages of 1, 4 and 7 calls.
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<int>("filter");
        QTest::newRow("date, newest first") << u"callinglist.calldate"_s << u"DESC"_s << 0;
        QTest::newRow("date, oldest first") << u"callinglist.calldate"_s << u"ASC"_s << 0;
        QTest::newRow("incoming by date") << u"callinglist.calldate"_s << u"DESC"_s << 1;
        QTest::newRow("name") << u"name"_s << u"ASC"_s << 0;
        QTest::newRow("name, descending") << u"name"_s << u"DESC"_s << 0;
        QTest::newRow("extension, some missing") << u"callinglist.extension"_s << u"ASC"_s << 0;
        QTest::newRow("extension descending, some missing") << u"callinglist.extension"_s << u"DESC"_s << 0;
        QTest::newRow("duration descending") << u"duration"_s << u"DESC"_s << 0;
    }

    void pagesContinueWhereTheyEnded()
    {
        QFETCH(QString, order);
        QFETCH(QString, direction);
        QFETCH(int, filter);
        CallinglistFixture fixture;
        const QDateTime start = CallinglistFixture::local(2025, 1, 1, 9, 0);
        for (int i = 0; i < 40; ++i) {
            // Runs of three calls in one minute, a few days with many calls.
            const QDateTime when = start.addSecs(qint64(i / 3) * 7 * 3600);
            fixture.insertCall(1, 1 + i % 3, when, QStringLiteral("0%1").arg(i % 7), QStringLiteral("Fon %1").arg(i % 4),
                QStringLiteral("5551"), QStringLiteral("0:%1").arg(i % 5));
        }
        // Rows 6, 12, 18 and so on lose their extension, and rows 5 and 6 their date, so NULLs sit
        // inside the key. SQLite sorts NULL before other values in ascending order.
        fixture.db().execute(QStringLiteral("UPDATE callinglist SET extension = NULL WHERE rowid % 6 = 0"));
        fixture.db().execute(QStringLiteral("UPDATE callinglist SET calldate = NULL WHERE rowid IN (5, 6)"));
        fixture.insertCaller(QStringLiteral("02"), QStringLiteral("Berta"));
        fixture.insertCaller(QStringLiteral("05"), QStringLiteral("Anton"));

        // Limit 0 reads the whole list in one page, as the reference.
        const CallerlistPage whole
            = fixture.store().callerlistPageForProfile(profile, filter, {}, {}, order, direction, 0);
        QVERIFY(whole.count > 10);
        // For each page size, the next page is asked for with options.after set to the end of what
        // is shown so far. The loop stops on an empty page or one without an end, and 50 steps
        // bound it.
        for (const int pageSize : { 1, 4, 7 }) {
            CallerlistQueryOptions options;
            CallerlistPage shown
                = fixture.store().callerlistPageForProfile(profile, filter, {}, {}, order, direction, pageSize, options);
            for (int step = 0; step < 50 && shown.end; ++step) {
                options.after = shown.end;
                CallerlistPage next = fixture.store().callerlistPageForProfile(
                    profile, filter, {}, {}, order, direction, pageSize, options);
                // A page never holds more calls than asked for, even where a run of equal keys
                // crosses its end.
                QVERIFY(next.count <= pageSize);
                if (next.count == 0)
                    break;
                shown.append(std::move(next));
            }
            // The joined pages must give the same count and headers as the whole list, so a day
            // that runs across a page end must not get a second header.
            QCOMPARE(shown.count, whole.count);
            QCOMPARE(shape(shown.items), shape(whole.items));
            QList<qint64> shownIds;
            QList<qint64> wholeIds;
            for (const CallinglistItem &item : shown.items)
                if (const auto *call = std::get_if<CallinglistRow>(&item))
                    shownIds << call->rowId;
            for (const CallinglistItem &item : whole.items)
                if (const auto *call = std::get_if<CallinglistRow>(&item))
                    wholeIds << call->rowId;
            // Comparing row ids catches a call skipped or repeated where calls with equal keys
            // were split between pages.
            QCOMPARE(shownIds, wholeIds);
        }
    }

    // A search nobody waits for any more stops instead of reading on through the store.
    void supersededQueryStops()
    {
        CallinglistFixture fixture;
        {
            SqliteDatabase db = fixture.db();
            SqliteTransaction transaction(db);
            // Twenty thousand calls, inserted in one transaction through one prepared statement
            // that is reset for each row; each date is 60 seconds after the last.
            SqliteStatement insert = db.prepare(QStringLiteral(
                "INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, line, duration) "
                "VALUES (1, 1, ?, ?, 'Fon 1', '5551', '0:01')"));
            for (int i = 0; i < 20000; ++i) {
                insert.reset();
                insert.bindAll({ 1735689600 + i * 60, QStringLiteral("030%1").arg(i) });
                insert.execute();
            }
            transaction.commit();
        }
        int asked = 0;
        CallerlistQueryOptions options;
        // Counts how often the store asks: no the first time, yes from the second on.
        options.superseded = [&asked] { return ++asked > 1; };
        const CallerlistPage stopped = fixture.store().callerlistPageForProfile(
            profile, 0, QStringLiteral("12345678"), {}, QStringLiteral("date"), QStringLiteral("DESC"), 50, options);
        // The search matches no row, so the query would read on through the whole store. The store
        // asks exactly twice, stops at the first yes, and hands back a cancelled page with no
        // items.
        QVERIFY(stopped.cancelled);
        QCOMPARE(asked, 2);
        QVERIFY(stopped.items.isEmpty());

        options.superseded = [] { return false; };
        const CallerlistPage whole = fixture.store().callerlistPageForProfile(
            profile, 0, QStringLiteral("03019999"), {}, QStringLiteral("date"), QStringLiteral("DESC"), 50, options);
        QVERIFY(!whole.cancelled);
        // Only "03019999", the last number inserted, contains this search text.
        QCOMPARE(whole.count, 1);
        // A store read after a stopped query works as before.
        QCOMPARE(fixture.store().callerlistPageForProfile(profile, 0, {}, {}, {}, {}, 5).count, 5);
    }

    // Calls of one minute (the router's lists give no seconds) keep the order in which they were
    // stored, newest first or oldest first, also where a page ends among them; and a page newest
    // first, of all calls or of one kind, is read in the order the store keeps, with no sorting.
    void callsOfOneMomentKeepTheirStoredOrder_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("sortsAgain");
        const QStringList newestFirst = strings({ "late", "tie1", "tie2", "tie3", "early" });
        QTest::newRow("all, newest first") << 0 << "DESC" << 0 << newestFirst << false;
        QTest::newRow("all, page ends in the minute") << 0 << "DESC" << 2 << strings({ "late", "tie1" }) << false;
        QTest::newRow("incoming, newest first") << 1 << "DESC" << 3 << strings({ "late", "tie1", "tie2" }) << false;
        QTest::newRow("all, oldest first") << 0 << "ASC" << 0 << strings({ "early", "tie1", "tie2", "tie3", "late" })
                                           << true;
        QTest::newRow("oldest first, page ends in the minute") << 0 << "ASC" << 3
                                                               << strings({ "early", "tie1", "tie2" }) << true;
    }

    void callsOfOneMomentKeepTheirStoredOrder()
    {
        QFETCH(int, filter);
        QFETCH(QString, direction);
        QFETCH(int, limit);
        QFETCH(QStringList, expected);
        QFETCH(bool, sortsAgain);
        // Collects the statements the store runs. It is cleared after the inserts, so what is read
        // below comes from the list query.
        StatementTrace trace;
        CallinglistFixture fixture;
        const QDateTime minute = CallinglistFixture::local(2025, 6, 3, 9, 0);
        // Stored as an import stores them: the router's newest first.
        fixture.insertCall(1, 1, minute.addSecs(3600), QStringLiteral("late"));
        for (const char *number : { "tie1", "tie2", "tie3" })
            fixture.insertCall(1, 1, minute, QString::fromLatin1(number));
        fixture.insertCall(1, 1, minute.addSecs(-3600), QStringLiteral("early"));

        trace.clear();
        // The calls were stored as late, tie1, tie2, tie3, early. Both directions give the tied
        // calls in their stored order, also when the limit ends the page among them.
        QCOMPARE(list(fixture, filter, {}, QStringLiteral("callinglist.calldate"), direction, limit), expected);

        // The page's statement, as the store ran it, asked how SQLite reads it.
        QString pageSql;
        // The page statement is the last traced one with both ORDER BY and the join on caller.
        for (const QString &sql : trace.statements()) {
            if (sql.contains(QLatin1String("ORDER BY")) && sql.contains(QLatin1String("LEFT JOIN caller")))
                pageSql = sql;
        }
        QVERIFY(!pageSql.isEmpty());
        SqliteDatabase db = fixture.db();
        SqliteStatement plan = db.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + pageSql);
        QVERIFY(plan.isValid());
        QStringList steps;
        // Each row of EXPLAIN QUERY PLAN describes one step in its detail column. A USE TEMP
        // B-TREE step means SQLite sorts the rows itself rather than reading them in index order.
        while (plan.step() == SqliteStatement::Step::Row)
            steps << plan.text("detail");
        // Newest first needs no sort step, for all calls and for one state alike; oldest first
        // needs one.
        QCOMPARE(steps.join(u'\n').contains(QLatin1String("TEMP B-TREE")), sortsAgain);
    }

    void dayHeadersOnlyWhileSortedByDate_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("direction");
        // In the name row, 0302 has no cached name and comes first, ahead of "100% Meyer_Co",
        // "Anna O'Brien" and "Zed".
        QTest::addColumn<QStringList>("expected");
        // Sorted by another column, the days are mixed: the rows stand without headers.
        QTest::newRow("name") << u"name"_s << u"ASC"_s << strings({ "0302", "0303", "0301", "0304" });
        QTest::newRow("number, descending")
            << u"callinglist.phonenumber"_s << u"DESC"_s << strings({ "0304", "0303", "0302", "0301" });
        QTest::newRow("duration") << u"duration"_s << u"ASC"_s << strings({ "0301", "0302", "0303", "0304" });
        // The date is also known as "date" and with a lower-case direction. Only sorted by date do
        // the headers come back, here from 1 June on.
        QTest::newRow("date, oldest first")
            << u"date"_s << u"asc"_s << strings({ "H:1", "0304", "H:1", "0303", "H:2", "0302", "0301" });
        QTest::newRow("date, newest first") << u"callinglist.calldate"_s << u"DESC"_s
                                            << strings({ "H:2", "0301", "0302", "H:1", "0303", "H:1", "0304" });
        // Text that is no known column falls back to the date, newest first, headers included.
        QTest::newRow("unknown column falls back to date")
            << u"(SELECT 1)"_s << u"DESC"_s << strings({ "H:2", "0301", "0302", "H:1", "0303", "H:1", "0304" });
    }

    void dayHeadersOnlyWhileSortedByDate()
    {
        QFETCH(QString, order);
        QFETCH(QString, direction);
        QFETCH(QStringList, expected);
        CallinglistFixture fixture;
        fillStandard(fixture);
        list(fixture, 0, {}, order, direction);
        QCOMPARE(shape(fixture.store().csvList()), expected);
        // The counter counts calls only: 4, with or without headers.
        QCOMPARE(fixture.store().currentListCounter(), 4);
    }

    void sortOutsideTheAllowedTableFallsBack()
    {
        CallinglistFixture fixture;
        fillStandard(fixture);
        const QStringList newestFirst = strings({ "0301", "0302", "0303", "0304" });
        // An order that is no allowed column falls back to the date but keeps ASC.
        QCOMPARE(list(fixture, 0, {}, QStringLiteral("(SELECT 1); DROP TABLE caller"), QStringLiteral("ASC")),
            strings({ "0304", "0303", "0302", "0301" }));
        // A direction that is neither ASC nor DESC falls back to DESC, and the column is kept.
        QCOMPARE(list(fixture, 0, {}, QStringLiteral("callinglist.calldate"), QStringLiteral("ASC; DROP TABLE caller")),
            newestFirst);
        // The caller table still holds its three rows, so neither text reached the database as
        // SQL.
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM caller")), 3);
    }

    void search_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("searchColumn");
        QTest::addColumn<QStringList>("expected");
        // With no search column, the number, extension, own line, cached name and date texts are
        // searched without regard to case.
        QTest::newRow("number") << "0302"
                                << "" << strings({ "0302" });
        QTest::newRow("extension") << "üro"
                                   << "" << strings({ "0304" });
        QTest::newRow("own number") << "5552"
                                    << "" << strings({ "0302" });
        QTest::newRow("cached name") << "brien"
                                     << "" << strings({ "0301" });
        QTest::newRow("apostrophe") << "O'Brien"
                                    << "" << strings({ "0301" });
        // "%" and "_" match only themselves. The lone percent finds 0303 alone, whose name holds
        // the only percent sign, and "r_C" finds "Meyer_Co".
        QTest::newRow("percent is literal") << "100%"
                                            << "" << strings({ "0303" });
        QTest::newRow("underscore is literal") << "r_C"
                                               << "" << strings({ "0303" });
        QTest::newRow("lone percent") << "%"
                                      << "" << strings({ "0303" });
        // Dates match as the rows show them, in the default pattern dd.MM.yyyy HH:mm, and a search
        // can run across the space between date and time.
        QTest::newRow("date as shown") << "02.06.2025"
                                       << "" << strings({ "0303" });
        QTest::newRow("time as shown") << "07:30"
                                       << "" << strings({ "0304" });
        QTest::newRow("date in winter time") << "01.01.2025 00:30"
                                             << "" << strings({ "0305" });
        QTest::newRow("date and time run together") << "2025 07:3"
                                                    << "" << strings({ "0304" });
        // Digits without the dots do not match the written date "02.06.2025".
        QTest::newRow("more digits than a date holds") << "02062025"
                                                       << "" << strings({});
        QTest::newRow("nothing") << "zzz"
                                 << "" << strings({});
        QTest::newRow("one column") << "555"
                                    << "callinglist.line" << strings({ "0301", "0302", "0303", "0304" });
        QTest::newRow("one column misses") << "0301"
                                           << "callinglist.line" << strings({});
        // A search column that is no known column searches all columns rather than adding its text
        // to the query.
        QTest::newRow("unknown column searches all") << "0302"
                                                     << "phonenumber) OR (1=1" << strings({ "0302" });
    }

    void search()
    {
        QFETCH(QString, search);
        QFETCH(QString, searchColumn);
        QFETCH(QStringList, expected);
        CallinglistFixture fixture;
        fillStandard(fixture);
        // In winter time: the date is searched in the offset of its own moment.
        fixture.insertCall(1, 1, CallinglistFixture::local(2025, 1, 1, 0, 30), QStringLiteral("0305"),
            QStringLiteral("Fon 9"), QStringLiteral("777"));
        QCOMPARE(
            list(fixture, 0, search, QStringLiteral("callinglist.calldate"), QStringLiteral("DESC"), 50, searchColumn),
            expected);
    }

    void newCalls()
    {
        CallinglistFixture fixture;
        fillStandard(fixture);
        QVCallinglist &store = fixture.store();
        // Right after start the newest stored call is the reference: nothing is new.
        QCOMPARE(store.getNewCallsCounterFromListForProfile(profile), 0);
        // The reference is the newest call of profile 1, 9:00 on 3 June. The profile 2 call at
        // 10:00 and the profile -1 row of 4 June do not count.
        QCOMPARE(store.lastSavedDateForNewCalls(), CallinglistFixture::local(2025, 6, 3, 9, 0).toSecsSinceEpoch());
        // Filter 6 lists the calls newer than the reference.
        QVERIFY(list(fixture, 6).isEmpty());

        // Four missed calls on 5 June, from 9 to 12 o'clock, are newer than the reference, so they
        // count, and filter 6 lists them newest first.
        for (int i = 1; i <= 4; ++i)
            fixture.insertCall(1, 2, CallinglistFixture::local(2025, 6, 5, 8 + i), QStringLiteral("05%1").arg(i));
        QCOMPARE(store.getNewCallsCounterFromListForProfile(profile), 4);
        QCOMPARE(list(fixture, 6), strings({ "054", "053", "052", "051" }));

        // Moves the reference so that none of the four counts as new any more.
        store.setLastDateForNewCallsForProfile(profile);
        QCOMPARE(store.getNewCallsCounterFromListForProfile(profile), 0);

        // A location switch forgets the reference; the next use reads it again.
        fixture.insertCall(1, 1, CallinglistFixture::local(2025, 6, 6), QStringLiteral("06"));
        store.unsetlastSavedDateForNewCalls();
        QCOMPARE(store.lastSavedDateForNewCalls(), 0);
        // Unsetting also empties the current list counter.
        QCOMPARE(store.currentListCounter(), 0);
        // The reference is read again and now covers call 06 of 6 June, so that call is not new
        // either.
        QCOMPARE(store.getNewCallsCounterFromListForProfile(profile), 0);
        // Marking a location without calls leaves the reference as it was.
        const qint64 before = store.lastSavedDateForNewCalls();
        // Profile 77 has no calls.
        store.setLastDateForNewCallsForProfile(QStringLiteral("77"));
        QCOMPARE(store.lastSavedDateForNewCalls(), before);
    }

    void countersInSideTableOrder()
    {
        CallinglistFixture fixture;
        fillStandard(fixture);
        QVCallinglist &store = fixture.store();
        // No counter exists until the first refresh.
        QVERIFY(!store.callsCounter().has_value());
        // A router type outside 1 to 3 counts only among all calls.
        fixture.insertCall(1, 9, CallinglistFixture::local(2025, 5, 1), QStringLiteral("0309"));
        // Sets the reference at 9:00 on 3 June, so the two missed calls of 9 June added next count
        // as new.
        store.getNewCallsCounterFromListForProfile(profile);
        fixture.insertCall(1, 2, CallinglistFixture::local(2025, 6, 9), QStringLiteral("0310"));
        fixture.insertCall(1, 2, CallinglistFixture::local(2025, 6, 9, 13), QStringLiteral("0311"));
        store.insertSmartList(profile, QStringLiteral("Missed"), { { 6, 2, QString() } });
        // The second list's condition counts one call, 0303 of 2 June.
        store.insertSmartList(profile, QStringLiteral("June 2nd"), { { 0, 3, QStringLiteral("02") } });

        // What a window reads at each change: the fixed lists' counts come before the smart
        // lists are counted, which keep their last counts (none yet) until theirs are in.
        QList<QList<qint64>> told;
        // A direct connection runs the slot inside the emit, so told records the array as it
        // stands at each signal.
        connect(&store, &QVCallinglist::callsCounterChanged, this,
            [&store, &told] { told.append(store.callsCounter()->toList()); }, Qt::DirectConnection);
        store.refreshCallsCounterForProfile(profile);
        const auto counter = store.callsCounter();
        QVERIFY(counter.has_value());
        // Traced: positions 0 to 3 hold 2 with state 1, 1 outgoing, 3 missed (0302, 0310, 0311)
        // and 7 in all, the state 9 call included. Position 5 holds the 2 new calls. Positions 8
        // and 9 are the smart lists: 3 for "Missed" and 1 for "June 2nd".
        QCOMPARE(counter->toList(), (QList<qint64> { 2, 1, 3, 7, 0, 2, 0, 0, 3, 1 }));
        QCOMPARE(counter->size(), 10);
        QCOMPARE(counter->at(CallsCounterArray::Outgoing), 1);
        QCOMPARE(counter->at(CallsCounterArray::Missed), 3);
        // The first signal carries the fixed counts with the smart positions still 0; the second
        // fills them in.
        QCOMPARE(told, (QList<QList<qint64>> { { 2, 1, 3, 7, 0, 2, 0, 0, 0, 0 }, { 2, 1, 3, 7, 0, 2, 0, 0, 3, 1 } }));

        told.clear();
        fixture.insertCall(1, 2, CallinglistFixture::local(2025, 6, 10), QStringLiteral("0312"));
        store.refreshCallsCounterForProfile(profile);
        // With missed call 0312 added, missed, all and new each rise by one. The first signal
        // still shows the smart lists' previous 3 and 1, and the second shows the new 4.
        QCOMPARE(told, (QList<QList<qint64>> { { 2, 1, 4, 8, 0, 3, 0, 0, 3, 1 }, { 2, 1, 4, 8, 0, 3, 0, 0, 4, 1 } }));
        // Without smart lists the counts are told once.
        told.clear();
        // Profile 2 has no smart lists, so only one signal comes.
        store.refreshCallsCounterForProfile(QStringLiteral("2"));
        QCOMPARE(told.size(), 1);
    }

    void hiddenOwnNumbersAndDateFormatOfTheLocation()
    {
        CallinglistFixture fixture;
        fillStandard(fixture);
        QVCallinglist &store = fixture.store();
        auto prefs = makeCurrentLocation(1);
        LineEntry shown;
        shown.line = QStringLiteral("5551");
        LineEntry hidden;
        hidden.line = QStringLiteral("5552");
        hidden.hideList = true;
        // A wildcard in a hidden number hides only that very text.
        LineEntry wildcard;
        wildcard.line = QStringLiteral("5_51");
        wildcard.hideList = true;
        // 5551 is shown and 5552 is hidden. The hidden text 5_51 hides nothing of 5551, as the
        // underscore is no wildcard.
        prefs->setLines({ shown, hidden, wildcard });
        prefs->setDateFormatString(QStringLiteral("yyyy-MM-dd HH:mm"));
        // 0308's line holds 5552 inside other text and is hidden as well.
        fixture.insertCall(1, 1, CallinglistFixture::local(2025, 6, 3, 9, 30), QStringLiteral("0308"),
            QStringLiteral("Fon 1"), QStringLiteral("SIP 5552 (home)"));

        // 0302 and 0308 are left out of all calls, out of the missed filter and out of the search.
        QCOMPARE(list(fixture, 0), strings({ "0301", "0303", "0304" }));
        QCOMPARE(list(fixture, 2), QStringList());
        QCOMPARE(list(fixture, 0, QStringLiteral("0302")), QStringList());
        list(fixture, 0);
        // Position 1 is 0301, since 0308 at 9:30 is hidden; its text follows the location's
        // pattern.
        QCOMPARE(std::get<CallinglistRow>(store.csvList().at(1)).dateText, QStringLiteral("2025-06-03 09:00"));
        // Dates on demand: the same text, written when asked for.
        const CallerlistPage onDemand = store.callerlistPageForProfile(
            profile, 0, QString(), QString(), QString(), QString(), 50, CallerlistQueryOptions { CallerlistDates::OnDemand });
        const CallinglistRow &call = std::get<CallinglistRow>(onDemand.items.at(1));
        QVERIFY(call.dateText.isNull());
        QCOMPARE(onDemand.dateTextOf(call), QStringLiteral("2025-06-03 09:00"));
        // The search matches the date as this location shows it.
        QCOMPARE(list(fixture, 0, QStringLiteral("2025-06-02")), strings({ "0303" }));
        QCOMPARE(list(fixture, 0, QStringLiteral("02.06.2025")), QStringList());

        store.insertSmartList(QStringLiteral("1"), QStringLiteral("Missed"), { { 6, 2, QString() } });
        store.refreshCallsCounterForProfile(QStringLiteral("1"));
        // With one smart list the array has nine positions. The fixed counts are 2, 1, 0 and 3 in
        // all, without the hidden calls, and the "Missed" list counts 0.
        QCOMPARE(store.callsCounter()->toList(), (QList<qint64> { 2, 1, 0, 3, 0, 0, 0, 0, 0 }));
        fixture.insertCall(
            1, 2, CallinglistFixture::local(2025, 7, 1), QStringLiteral("0309"), QString(), QStringLiteral("5552"));
        QCOMPARE(store.getNewCallsCounterFromListForProfile(QStringLiteral("1")), 0);
        QCOMPARE(store.getSmartCallsCounterFromListForProfile(
                     QStringLiteral("1"), store.getAllSmartListIDsForProfile(QStringLiteral("1")).first()),
            0);
    }

    void smartListCountsStayWithTheCurrentLocation()
    {
        CallinglistFixture fixture;
        fillStandard(fixture);
        QVCallinglist &store = fixture.store();
        makeCurrentLocation(1);
        const QString one = QStringLiteral("1");
        // Before the first refresh there are no counters to place a count in.
        store.insertSmartList(one, QStringLiteral("Early"), {});
        QVERIFY(!store.callsCounter().has_value());
        // The second argument is the list's position in the counter array; 8 is the first smart
        // position.
        store.deleteSmartListForID(store.getAllSmartListIDsForProfile(one).first(), 8);

        store.refreshCallsCounterForProfile(one);
        // Without smart lists the array holds only its eight fixed positions.
        QCOMPARE(store.callsCounter()->size(), 8);
        // Inserting a list for the current location appends its count at once: 1, for the missed
        // call 0302.
        const qint64 missed = store.insertSmartList(one, QStringLiteral("Missed"), { { 6, 2, QString() } });
        QCOMPARE(store.callsCounter()->toList().mid(8), QList<qint64> { 1 });
        // A new location's default list does not land among the current location's counts.
        store.insertSmartList(QStringLiteral("2"), QStringLiteral("Today"), { { 0, 0, QString() } });
        QCOMPARE(store.callsCounter()->size(), 9);
        // "Outgoing" counts 0303, and "Incoming" counts 0301 and 0304.
        const qint64 outgoing = store.insertSmartList(one, QStringLiteral("Outgoing"), { { 6, 1, QString() } });
        store.insertSmartList(one, QStringLiteral("Incoming"), { { 6, 0, QString() } });
        QCOMPARE(store.callsCounter()->toList().mid(8), (QList<qint64> { 1, 1, 2 }));

        // After deleting the second of three lists, the former third stands at position 9.
        store.deleteSmartListForID(outgoing, 9);
        QCOMPARE(store.callsCounter()->toList().mid(8), (QList<qint64> { 1, 2 }));
        // Updating "Missed" to no conditions recounts it in place: 4, every call.
        store.updateSmartListForProfile(one, QStringLiteral("All"), {}, missed);
        QCOMPARE(store.callsCounter()->toList().mid(8), (QList<qint64> { 4, 2 }));
        // A row outside the smart lists is never removed.
        store.deleteSmartListForID(987, 3);
        // Row 987 is no smart list, so the array keeps its ten positions.
        QCOMPARE(store.callsCounter()->size(), 10);
        store.refreshCallsCounterForProfile(one);
        // A full refresh gives the same counts as the changes made in place.
        QCOMPARE(store.callsCounter()->toList().mid(8), (QList<qint64> { 4, 2 }));
    }

    void dayHeadersAtTheTurnOfTheYear()
    {
        CallinglistFixture fixture;
        fixture.insertCall(1, 1, CallinglistFixture::local(2025, 12, 30, 10, 0), QStringLiteral("1230"));
        fixture.insertCall(1, 1, CallinglistFixture::local(2025, 12, 31, 23, 59), QStringLiteral("1231"));
        fixture.insertCall(1, 1, CallinglistFixture::local(2026, 1, 1, 0, 1), QStringLiteral("0101"));
        // An empty order falls back to the date. Each of the three calls is on its own day, so
        // there are six items.
        fixture.store().getCallerlistForProfile(profile, 0, {}, {}, {}, QStringLiteral("DESC"), 50);
        const auto items = fixture.store().csvList();
        QCOMPARE(items.size(), 6);
        const auto day = [&](int index) { return std::get<CallinglistDayHeaderRow>(items.at(index)).dayText; };
        // Headers are checked by year only, since their text follows the locale. The header of 1
        // January shows 2026, and the two December headers show 2025.
        QVERIFY2(day(0).contains(QLatin1String("2026")), qPrintable(day(0)));
        QVERIFY2(day(2).contains(QLatin1String("2025")) && !day(2).contains(QLatin1String("2026")), qPrintable(day(2)));
        QVERIFY2(day(4).contains(QLatin1String("2025")) && !day(4).contains(QLatin1String("2026")), qPrintable(day(4)));
        // Item 3 is the 31 December call, written in the default pattern.
        QCOMPARE(std::get<CallinglistRow>(items.at(3)).dateText, QStringLiteral("31.12.2025 23:59"));

        // A pattern written with the week-based year still shows the calendar year.
        const CallDateFormatter weekYear(QStringLiteral("dd.MM.YYYY"));
        // Both days fall in ISO week 1 of the following year, where the week-based year differs
        // from the calendar year the text must show.
        QCOMPARE(weekYear.format(CallinglistFixture::local(2025, 12, 30)), QStringLiteral("30.12.2025"));
        QCOMPARE(weekYear.format(CallinglistFixture::local(2024, 12, 31)), QStringLiteral("31.12.2024"));
        QCOMPARE(CallDateFormatter(QStringLiteral("'Year' YYYY")).format(CallinglistFixture::local(2025, 12, 31)),
            QStringLiteral("Year 2025"));
    }

    // The day header and the call's own date text come from one locale, so they show the day
    // the same way.
    void dayHeadersShowTheDayAsTheRowsDo_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("day");
        QTest::newRow("C") << "C"
                           << "03.06.2025";
        QTest::newRow("German") << "de_DE"
                                << "03.06.2025";
        QTest::newRow("US English") << "en_US"
                                    << "06/03/2025";
        QTest::newRow("French") << "fr_FR"
                                << "03/06/2025";
    }

    void dayHeadersShowTheDayAsTheRowsDo()
    {
        QFETCH(QString, locale);
        QFETCH(QString, day);
        QLocale::setDefault(QLocale(locale));
        // The guard puts the C locale back even when a comparison fails and leaves the test early.
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        CallinglistFixture fixture;
        fixture.insertCall(1, 1, CallinglistFixture::local(2025, 6, 3, 9, 5), QStringLiteral("0301"));
        makeCurrentLocation(1);
        fixture.store().getCallerlistForProfile(profile, 0, {}, {}, {}, QStringLiteral("DESC"), 50);
        const auto items = fixture.store().csvList();
        // One header and one call.
        QCOMPARE(items.size(), 2);
        QCOMPARE(std::get<CallinglistDayHeaderRow>(items.at(0)).dayText, day);
        const QString rowText = std::get<CallinglistRow>(items.at(1)).dateText;
        // The row text must begin with the header's day and a space, so both show the day as the
        // same text.
        QVERIFY2(rowText.startsWith(day + QLatin1Char(' ')), qPrintable(rowText));
    }

    void countersOfEveryKindOfCallState()
    {
        CallinglistFixture fixture;
        fillStandard(fixture); // profile 1: two incoming, one missed, one outgoing
        const auto add = [&](const QVariant &state, const QString &line = QStringLiteral("5551")) {
            fixture.db().execute(QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, "
                                                "extension, line, duration) VALUES (1, ?, ?, '0300', '', ?, '')"),
                { state, CallinglistFixture::local(2025, 5, 1), line });
        };
        // States the router's list does not know, below, between and above the known ones, and
        // no state at all, count among all calls only.
        for (const QVariant &state : { QVariant(0), QVariant(-5), QVariant(9), QVariant(QStringLiteral("x")), QVariant() })
            add(state);
        add(3, QStringLiteral("5552"));
        QVCallinglist &store = fixture.store();
        store.refreshCallsCounterForProfile(profile);
        // Traced: state 1 gives 2, outgoing 2 (0303 and the new call), missed 1, and 10 in all.
        // The ten are the four standard calls, the five unknown states and the new outgoing call.
        QCOMPARE(store.callsCounter()->toList().mid(0, 4), (QList<qint64> { 2, 2, 1, 10 }));

        // Hidden own numbers leave their calls out of every count, the unknown states too.
        auto prefs = makeCurrentLocation(1);
        LineEntry hidden;
        hidden.line = QStringLiteral("5552");
        hidden.hideList = true;
        LineEntry alsoHidden;
        alsoHidden.line = QStringLiteral("5551");
        alsoHidden.hideList = true;
        // Hiding 5552 takes out missed 0302 and the outgoing call on it, giving 2, 1, 0 and 8.
        prefs->setLines({ hidden });
        store.refreshCallsCounterForProfile(profile);
        QCOMPARE(store.callsCounter()->toList().mid(0, 4), (QList<qint64> { 2, 1, 0, 8 }));
        prefs->setLines({ hidden, alsoHidden });
        store.refreshCallsCounterForProfile(profile);
        // With 5551 hidden as well, every call is on a hidden line, so all counts are 0, the
        // unknown states included.
        QCOMPARE(store.callsCounter()->toList().mid(0, 4), (QList<qint64> { 0, 0, 0, 0 }));

        // A location without calls counts nothing.
        store.refreshCallsCounterForProfile(QStringLiteral("7"));
        QCOMPARE(store.callsCounter()->toList().mid(0, 4), (QList<qint64> { 0, 0, 0, 0 }));
    }

    // Row dates take their local offset from a cache per hour; it must give what Qt's local
    // time gives, also in hours in which the zone changes its offset.
    void localTimesAcrossZoneChanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("change");
        // Summer time in Berlin begins and ends on a full UTC hour.
        QTest::newRow("Berlin spring") << QByteArray("Europe/Berlin")
                                       << QDateTime(QDate(2025, 3, 30), QTime(1, 0), Qt::UTC);
        QTest::newRow("Berlin autumn") << QByteArray("Europe/Berlin")
                                       << QDateTime(QDate(2025, 10, 26), QTime(1, 0), Qt::UTC);
        // Lord Howe Island moves by half an hour, its summer time beginning at half past a UTC hour.
        QTest::newRow("Lord Howe spring") << QByteArray("Australia/Lord_Howe")
                                          << QDateTime(QDate(2025, 10, 4), QTime(15, 30), Qt::UTC);
        QTest::newRow("Lord Howe autumn") << QByteArray("Australia/Lord_Howe")
                                          << QDateTime(QDate(2025, 4, 5), QTime(15, 0), Qt::UTC);
        // Nepal moved from +5:30 to +5:45 at half past a UTC hour.
        QTest::newRow("Kathmandu 1986") << QByteArray("Asia/Kathmandu")
                                        << QDateTime(QDate(1985, 12, 31), QTime(18, 30), Qt::UTC);
    }

    void localTimesAcrossZoneChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, change);
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        const QByteArray previous = qgetenv("TZ");
        qputenv("TZ", zone);
        // Sets TZ for this row and, on leaving, puts back the previous value or removes the
        // variable if it was not set.
        const auto restore = qScopeGuard([&] { hadZone ? qputenv("TZ", previous) : qunsetenv("TZ"); });
        LocalTimeOffsets offsets;
        const qint64 middle = change.toSecsSinceEpoch();
        // Checks the row itself: the offset must differ one minute before the change, or the walk
        // below would cross nothing.
        QVERIFY(QDateTime::fromSecsSinceEpoch(middle - 60).offsetFromUtc()
            != QDateTime::fromSecsSinceEpoch(middle).offsetFromUtc());
        // Every minute for three hours each side, in order and back again.
        for (const int direction : { 1, -1 }) {
            for (qint64 minute = -180; minute <= 180; ++minute) {
                // minute % 7 adds -6 to 6 seconds, because C++ keeps the sign of the left side, so
                // moments are not always whole minutes. Walking forward and then back crosses the
                // change both ways with the same cache.
                const qint64 secs = middle + direction * minute * 60 + (minute % 7);
                const QDateTime qtLocal = QDateTime::fromSecsSinceEpoch(secs);
                // localDateTime takes milliseconds while offsetAt takes seconds.
                const QDateTime cached = offsets.localDateTime(secs * 1000);
                QCOMPARE(offsets.offsetAt(secs), qtLocal.offsetFromUtc());
                QCOMPARE(cached, qtLocal);
                QCOMPARE(cached.date(), qtLocal.date());
                QCOMPARE(cached.time(), qtLocal.time());
            }
        }
    }

    // Row dates are written by a format worked out once per list; they must read exactly as
    // QLocale writes Qt's local time, or be left to QLocale.
    void rowDateTextsAsQtWritesThem_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("compiled");
        QTest::newRow("German") << "de_DE"
                                << "dd.MM.yyyy HH:mm" << true;
        QTest::newRow("US, 12 hours") << "en_US"
                                      << "MM/dd/yyyy h:mm AP" << true;
        QTest::newRow("lower-case marker, short year") << "en_US"
                                                       << "d.M.yy hh:mm:ss ap" << true;
        QTest::newRow("single letters") << "C"
                                        << "d/M/yyyy H:m:s a" << true;
        QTest::newRow("Korean marker first") << "ko_KR"
                                             << "yyyy. M. d. AP h:mm" << true;
        QTest::newRow("names of day and month") << "de_DE"
                                                << "dddd, d. MMMM yyyy HH:mm" << false;
        QTest::newRow("quoted text") << "de_DE"
                                     << "dd.MM.yyyy 'um' HH:mm" << false;
        QTest::newRow("time zone") << "de_DE"
                                   << "dd.MM.yyyy HH:mm t" << false;
        QTest::newRow("other digits") << "ar_EG"
                                      << "dd/MM/yyyy HH:mm" << false;
    }

    void rowDateTextsAsQtWritesThem()
    {
        QFETCH(QString, locale);
        QFETCH(QString, format);
        QFETCH(bool, compiled);
        const QLocale qtLocale(locale);
        // isCompiled tells whether the pattern was turned into the faster writer. Names of days
        // and months, quoted text, the time zone and non-Latin digits leave it to QLocale.
        const CompiledDateFormat rowFormat(qtLocale, format);
        QCOMPARE(rowFormat.isCompiled(), compiled);
        LocalTimeOffsets offsets;
        // The moments include midnight, noon, the last second of a year, the early hours of 26
        // October 2025 and a date in 2009.
        for (const QDateTime &when : { CallinglistFixture::local(2025, 1, 1, 0, 0), CallinglistFixture::local(2025, 6, 3, 9, 5),
                 CallinglistFixture::local(2025, 7, 31, 12, 0), CallinglistFixture::local(2025, 10, 26, 2, 30),
                 CallinglistFixture::local(2025, 12, 31, 23, 59).addSecs(59), CallinglistFixture::local(2009, 3, 9, 13, 1) }) {
            const QString expected = qtLocale.toString(when, format);
            // Compiled or not, the text must equal QLocale::toString of the same moment.
            QCOMPARE(rowFormat.format(offsets.localDateTime(when.toMSecsSinceEpoch())), expected);
        }
    }

    void convertedSQLDateFormat_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // dd, MM, yyyy, HH and mm become %d, %m, %Y, %H and %M, and YYYY and yy also become %Y.
        QTest::newRow("german") << "dd.MM.yyyy HH:mm"
                                << "%d.%m.%Y %H:%M";
        QTest::newRow("week year") << "dd.MM.YYYY HH:mm"
                                   << "%d.%m.%Y %H:%M";
        QTest::newRow("us") << "MM/dd/yy, h:mm a"
                            << "%m/%d/%Y, h:%M a";
        // Single d, h and a stay as they are, while single M and y turn into m and Y.
        QTest::newRow("single letters stay") << "d.M.y"
                                             << "d.m.Y";
    }

    void convertedSQLDateFormat()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(QVCallinglist::convertedSQLDateFormat(pattern), expected);
    }

    // The status line shows the last import's date and time in two fields, cut from the rows'
    // own pattern so that both read as the rows do.
    void datePartsOfTheRowPattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        // The pattern is cut before its first time letter outside quotes. The joining comma, space
        // or quoted word between the parts belongs to neither part.
        QTest::newRow("german") << "dd.MM.yyyy HH:mm" << "dd.MM.yyyy" << "HH:mm";
        QTest::newRow("us with comma") << "MM/dd/yyyy, h:mm a" << "MM/dd/yyyy" << "h:mm a";
        QTest::newRow("quoted joining word") << "d MMM y 'at' HH:mm" << "d MMM y" << "HH:mm";
        // Letters inside quotes are no time letters, so 'Heute' stays in the date part.
        QTest::newRow("quoted letters are no time") << "'Heute' dd.MM. HH:mm" << "'Heute' dd.MM." << "HH:mm";
        QTest::newRow("date only") << "dd.MM.yyyy" << "dd.MM.yyyy" << "";
        // A pattern that starts with its time gives no date part, and the whole pattern becomes
        // the time part.
        QTest::newRow("time first") << "HH:mm dd.MM.yyyy" << "" << "HH:mm dd.MM.yyyy";
        // Past an unclosed quote everything counts as quoted, so no time part is found.
        QTest::newRow("unclosed quote") << "dd.MM.yyyy 'x" << "dd.MM.yyyy 'x" << "";
    }

    void datePartsOfTheRowPattern()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QCOMPARE(CallDateFormatter::datePartOf(pattern), date);
        QCOMPARE(CallDateFormatter::timePartOf(pattern), time);
    }

    // Every place that shows a call's date takes the current location's row pattern.
    void callDatesTakeTheLocationsPattern()
    {
        const auto location = QVPreferences::initWithProfileID(7);
        location->setDateFormatString(QStringLiteral("dd.MM.yy, HH:mm"));
        QVPreferencesManager::sharedManager().setCurrentPreferences(location);
        // The guard clears the location even if a comparison fails first.
        const auto restore = qScopeGuard([] { QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr); });
        QCOMPARE(CallDateFormatter::callDatePattern(), QStringLiteral("dd.MM.yy, HH:mm"));
        QCOMPARE(CallDateFormatter::formatCallDate(CallinglistFixture::local(2026, 12, 14, 9, 12)),
            QStringLiteral("14.12.26, 09:12"));
        QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
        // Without a current location, the default pattern applies.
        QCOMPARE(CallDateFormatter::callDatePattern(), QStringLiteral("dd.MM.yyyy HH:mm"));
    }
};

QTEST_GUILESS_MAIN(TestCallinglists)
#include "tst_callinglists.moc"
