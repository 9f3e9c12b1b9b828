/*
 * Builds the call statistics reports from the callinglist table. Each query is an SqlFragment: a
 * fixed head bound to the location number, then the conditions from filters, then grouping and
 * order, so placeholders and bound values stay in the same order. rowsOf steps through grouped
 * results and calls appendRowHead and a per-query describe callback, which add styled runs to the
 * report. It also adds one StatisticFigures per row, numbered from 1 so that Legend runs and
 * colourForRow agree. Talk time is summed in SQL from the duration text; the counters and totals
 * use the same filters without grouping.
 */
#include "CallStatistics.h"

#include "LocalizedStrings.h"
#include "QVCallinglist.h"
#include "SqlFragment.h"
#include "SqliteDatabase.h"
#include "methods.h"

#include <QLocale>

#include <functional>

namespace quorvel {

namespace {

// Hours and minutes of a duration "h:mm" (also "hh:mm" and longer hour parts).
const QString hourPart
    = QStringLiteral("CAST(substr(duration,1,instr(duration,':')-1) AS INTEGER)");
// The minute part is everything after the first colon, so "12:05" gives 5 and the hour part gives
// 12.
const QString minutePart = QStringLiteral("CAST(substr(duration,instr(duration,':')+1) AS INTEGER)");
// Minutes are summed first and their overflow carried into hours with integer division: durations
// "1:50" and "0:20" sum to 70 minutes, giving minutes 10 and hours 70 / 60 + 1 = 2.
const QString minutesAndHours
    = QStringLiteral("(SUM(%1) % 60) AS minutes, (SUM(%1) / 60 + SUM(%2)) AS hours").arg(minutePart, hourPart);
// Orders groups by total talk minutes, largest first, without splitting them into hours and
// minutes.
const QString talkTimeOrder = QStringLiteral("SUM(%1) + 60 * SUM(%2) DESC").arg(minutePart, hourPart);

// Returns the conditions shared by every statistics query, each starting with AND so it can follow
// the head's WHERE clause; the caller passes stateColumn so joined queries can qualify it.
SqlFragment filters(const QString &profile, const QString &month, const QString &year, int callState,
    const QString &stateColumn, QVCallinglist &store)
{
    SqlFragment fragment;
    // Years and months are compared with the call date as local time text, so month must be two
    // digits ("01", not "1") to match %m.
    if (!year.isEmpty())
        fragment.append(QStringLiteral(" AND STRFTIME('%Y',calldate,'unixepoch','localtime') = ? "), { year });
    if (!month.isEmpty())
        fragment.append(QStringLiteral(" AND STRFTIME('%m',calldate,'unixepoch','localtime') = ? "), { month });
    // A state of 0 or below adds no condition and counts calls of every state.
    if (callState > 0)
        fragment.append(QStringLiteral(" AND %1 = ? ").arg(stateColumn), { callState });
    // The store's hidden-lines condition for the location goes last, after the optional bound
    // conditions.
    fragment.append(store.hiddenLinesConditionForProfile(profile));
    return fragment;
}

QString tr_(const char *key)
{
    // Looks up the localized text for a key such as "stat_hours".
    return methods::localizedStringForKey(QString::fromLatin1(key));
}

// "1 call", "2 calls".
QString callCount(qint64 calls)
{
    // Picks the singular or plural form for the count through LocalizedStrings.
    return LocalizedStrings::plural(QStringLiteral("callCount"), calls);
}

// Appends one styled run; row is set only for Legend runs, which need their row number for
// colouring.
void add(CallStatistic &statistic, const QString &text, StatisticStyle style, int row = 0)
{
    statistic.report.append({ text, style, row });
}

// Steps 1 to 5 of a report row: rank, figures, legend, average.
void appendRowHead(CallStatistic &s, int n, qint64 calls, qint64 hours, qint64 minutes, bool byCalls)
{
    // The line break goes before every row but the first, so the report neither starts nor ends
    // with an empty line.
    if (n > 1)
        add(s, QStringLiteral("\n"), StatisticStyle::Detail);
    add(s, QStringLiteral("%1. ").arg(n), StatisticStyle::Rank);
    // Ordering by calls puts the call count in the bold figure and the time in grey brackets;
    // ordering by time swaps them.
    if (byCalls) {
        add(s, callCount(calls), StatisticStyle::Figure);
        add(s,
            QStringLiteral(" (%1 %2 %3 %4)\n ").arg(hours).arg(tr_("stat_hours")).arg(minutes).arg(tr_("stat_minutes")),
            StatisticStyle::Detail);
    } else {
        add(s, QStringLiteral("%1 %2 %3 %4").arg(hours).arg(tr_("stat_hours")).arg(minutes).arg(tr_("stat_minutes")),
            StatisticStyle::Figure);
        add(s, QStringLiteral(" (%1)\n ").arg(callCount(calls)), StatisticStyle::Detail);
    }
    // The Legend run carries row n so the sheet can paint it in colourForRow(n), matching the
    // chart.
    add(s, QStringLiteral(" "), StatisticStyle::Legend, n);
    // The average divides total minutes by calls: 2 hours 10 minutes over 4 calls is 130 / 4,
    // shown as "32.5".
    add(s,
        QStringLiteral("  \u2205 %1 %2\n ").arg(CallStatistics::averageText(hours * 60 + minutes, calls), tr_("stat_minutes")),
        StatisticStyle::Detail);
}

} // namespace

// Concatenates the runs in order, dropping only their styles.
QString CallStatistic::text() const
{
    QString all;
    for (const StatisticRun &run : report)
        all += run.text;
    return all;
}

QString CallStatistics::averageText(qint64 minutes, qint64 calls)
{
    // In the user's number format: "7,5" in German.
    if (calls <= 0)
        return QLocale().toString(0.0, 'f', 1);
    // The division is done in float: 75 minutes over 10 calls gives 7.5, shown with one decimal in
    // the current locale.
    return QLocale().toString(double(float(minutes) / float(calls)), 'f', 1);
}

StatisticColour CallStatistics::colourForRow(int row)
{
    // Fixed colours for the first eleven rows, one per row, in the order of the ranks.
    static const StatisticColour table[] = {
        { 1.0, 0.724, 0.07 },
        { 0.958, 0.473, 0.083 },
        { 0.927, 0.293, 0.081 },
        { 0.895, 0.038, 0.083 },
        { 0.742, 0.0, 0.408 },
        { 0.357, 0.162, 0.468 },
        { 0.193, 0.238, 0.527 },
        { 0.07, 0.37, 0.627 },
        { 0.0, 0.522, 0.677 },
        { 0.0, 0.489, 0.291 },
        { 0.469, 0.683, 0.135 },
    };
    if (row >= 1 && row <= 11)
        return table[row - 1];
    // Rows past the table get a computed colour: row 12 gives 255 / 13 / 10 - 1 ≈ 0.96 and, being
    // even, { 0.5, 0.96, 0.4 }; row 13 gives ≈ 0.82 and, being odd, { 0.82, 0.5, 0.4 }.
    const double x = 255.0 / (row + 1) / 10.0 - 1.0;
    return row % 2 == 1 ? StatisticColour { x, 0.5, 0.4 } : StatisticColour { 0.5, x, 0.4 };
}

namespace {

// Runs a grouped statistics query: one row head per result row, its description from describe,
// and the row's figures added to the rows and the totals.
CallStatistic rowsOf(QVCallinglist &store, const SqlFragment &query, bool byCalls,
    const std::function<void(CallStatistic &, SqliteStatement &, int)> &describe)
{
    CallStatistic s;
    // Each report opens its own connection through the store and binds the fragment's values
    // positionally.
    SqliteDatabase db = store.openDatabase();
    SqliteStatement select = db.prepare(query.sql);
    select.bindAll(query.values);
    int n = 0;
    while (select.step() == SqliteStatement::Step::Row) {
        // n counts from 1 and is used for the rank text, the Legend rows and the row colours
        // alike.
        ++n;
        const qint64 calls = select.int64("callcnt");
        const qint64 hours = select.int64("hours");
        const qint64 minutes = select.int64("minutes");
        appendRowHead(s, n, calls, hours, minutes, byCalls);
        describe(s, select, n);
        // Rows and totals hold whole minutes; the totals cover only the rows the query returned,
        // so a LIMIT 10 report totals its top ten.
        const StatisticFigures figures { calls, hours * 60 + minutes };
        s.rows.append(figures);
        s.totals.calls += figures.calls;
        s.totals.minutes += figures.minutes;
    }
    return s;
}

} // namespace

CallStatistic CallStatistics::getPhoneNumberStatisticForProfile(QVCallinglist &store, const QString &profile,
    const QString &month, const QString &year, int callState, const QString &orderBy)
{
    const bool byCalls = orderBy == QLatin1String("callcnt");
    // The LEFT JOIN keeps numbers without a cached caller name, with COALESCE turning their name
    // into "".
    SqlFragment query(QStringLiteral("SELECT %1, callinglist.phonenumber as phonenumber, COALESCE( caller.name,  '' ) "
                                     "AS name, count(*) as callcnt FROM callinglist LEFT JOIN caller ON "
                                     "callinglist.phonenumber = caller.phonenumber WHERE callinglist.profile = ?")
                          .arg(minutesAndHours),
        { QVCallinglist::profileNumber(profile) });
    query.append(filters(profile, month, year, callState, QStringLiteral("callinglist.callstate"), store));
    // At most ten numbers are returned, ranked by call count or by talk time.
    query.append(QStringLiteral(" GROUP BY callinglist.phonenumber ORDER BY %1 LIMIT 10")
                     .arg(byCalls ? QStringLiteral("callcnt DESC") : talkTimeOrder));

    return rowsOf(store, query, byCalls, [](CallStatistic &s, SqliteStatement &select, int n) {
        const QString name = select.text("name");
        const QString number = select.text("phonenumber");
        // With a name, the name is shown plainly and the number under it in grey; without one, the
        // number alone is shown plainly, and an empty number adds no line.
        if (!name.isEmpty()) {
            add(s, QStringLiteral(" "), StatisticStyle::Legend, n);
            add(s, QStringLiteral("   %1\n ").arg(name), StatisticStyle::Plain);
        }
        if (!number.isEmpty()) {
            add(s, QStringLiteral(" "), StatisticStyle::Legend, n);
            add(s, QStringLiteral("   %1\n ").arg(number),
                    name.isEmpty() ? StatisticStyle::Plain : StatisticStyle::Detail);
        }
    });
}

CallStatistic CallStatistics::getLineStatisticForProfile(QVCallinglist &store, const QString &profile,
    const QString &month, const QString &year, int callState, const QString &orderBy)
{
    const bool byCalls = orderBy == QLatin1String("callcnt");
    // "Internet: 030123456" and "030123456" are one own number.
    const QString ownNumber = ownNumberWithoutLineKindSql(QStringLiteral("line"));
    // Grouping by the own number without its line kind merges lines that differ only in that
    // prefix into one row.
    SqlFragment query(QStringLiteral("SELECT %1, %2 AS ownnumber, count(*) as callcnt FROM callinglist WHERE profile = ?")
                          .arg(minutesAndHours, ownNumber),
        { QVCallinglist::profileNumber(profile) });
    query.append(filters(profile, month, year, callState, QStringLiteral("callstate"), store));
    // No LIMIT here, so every own number of the location gets a row.
    query.append(QStringLiteral(" GROUP BY %1 ORDER BY %2")
                     .arg(ownNumber, byCalls ? QStringLiteral("callcnt DESC") : talkTimeOrder));

    return rowsOf(store, query, byCalls, [](CallStatistic &s, SqliteStatement &select, int n) {
        add(s, QStringLiteral(" "), StatisticStyle::Legend, n);
        add(s, QStringLiteral("  %1\n ").arg(select.text("ownnumber")), StatisticStyle::Plain);
    });
}

CallStatistic CallStatistics::getAllStatisticForProfile(QVCallinglist &store, const QString &profile,
    const QString &month, const QString &year, int callState, const QString &orderBy)
{
    // Count and time come from two separate queries with the same filters.
    const qint64 calls = getCallCounterStatisticForProfile(store, profile, month, year, callState);
    const QList<qint64> time = getTimeCounterStatisticForProfile(store, profile, month, year, callState);
    // value() yields 0 when the list is shorter, so a missing figure counts as zero.
    const qint64 hours = time.value(0);
    const qint64 minutes = time.value(1);
    CallStatistic s;
    if (orderBy == QLatin1String("callcnt")) {
        add(s, callCount(calls), StatisticStyle::TotalBold);
        add(s,
            QStringLiteral(" (%1 %2 %3 %4)\n").arg(hours).arg(tr_("stat_hours")).arg(minutes).arg(tr_("stat_minutes")),
            StatisticStyle::TotalGrey);
    } else {
        add(s, QStringLiteral("%1 %2 %3 %4").arg(hours).arg(tr_("stat_hours")).arg(minutes).arg(tr_("stat_minutes")),
            StatisticStyle::TotalBold);
        add(s, QStringLiteral(" (%1)\n").arg(callCount(calls)), StatisticStyle::TotalGrey);
    }
    add(s, QStringLiteral("\u2205 %1 %2").arg(averageText(hours * 60 + minutes, calls), tr_("stat_minutes")),
        StatisticStyle::TotalGrey);
    // Only totals is set; rows stays empty since this report has no per-row figures.
    s.totals = { calls, hours * 60 + minutes };
    return s;
}

qint64 CallStatistics::getCallCounterStatisticForProfile(
    QVCallinglist &store, const QString &profile, const QString &month, const QString &year, int callState)
{
    SqlFragment query(QStringLiteral("SELECT count(*) as callcnt FROM callinglist WHERE profile = ?"),
        { QVCallinglist::profileNumber(profile) });
    query.append(filters(profile, month, year, callState, QStringLiteral("callstate"), store));
    SqliteDatabase db = store.openDatabase();
    // The count query has no grouping, so it returns one value.
    return db.scalar(query.sql, query.values).toLongLong();
}

QList<qint64> CallStatistics::getTimeCounterStatisticForProfile(
    QVCallinglist &store, const QString &profile, const QString &month, const QString &year, int callState)
{
    SqlFragment query(QStringLiteral("SELECT %1 FROM callinglist WHERE profile = ?").arg(minutesAndHours),
        { QVCallinglist::profileNumber(profile) });
    query.append(filters(profile, month, year, callState, QStringLiteral("callstate"), store));
    SqliteDatabase db = store.openDatabase();
    SqliteStatement select = db.prepare(query.sql);
    select.bindAll(query.values);
    // An aggregate without GROUP BY gives one row; the [0, 0] return only guards a step that
    // yields none.
    if (select.step() != SqliteStatement::Step::Row)
        return { 0, 0 };
    return { select.int64("hours"), select.int64("minutes") };
}

QStringList CallStatistics::getYearsStatisticForProfile(QVCallinglist &store, const QString &profile)
{
    QStringList years;
    SqliteDatabase db = store.openDatabase();
    SqliteStatement select
        = db.prepare(QStringLiteral("SELECT STRFTIME('%Y',calldate,'unixepoch','localtime') as year FROM callinglist "
                                    "WHERE profile = ? GROUP BY year ORDER BY year DESC"));
    select.bindAll({ QVCallinglist::profileNumber(profile) });
    while (select.step() == SqliteStatement::Step::Row)
        years.prepend(select.text("year"));
    return years;
}

} // namespace quorvel
