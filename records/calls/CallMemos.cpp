/*
 * Keeps each location's call memos in the store's SQLite database and answers the recent numbers
 * for the calls menu. Every memo read starts from memoSelect, which joins each memo to its caller
 * row. memoRows and the dictionary search prepend each row, so their ascending queries come out
 * newest first. Each write goes through writeMemo in its own transaction, which passes back
 * SQLite's reason and whether the database was busy. Outgoing calls live in the user defaults
 * under "OutgoingCalls", and each write posts a menu refresh.
 */
#include "CallMemos.h"

#include "CallDateFormatter.h"

#include "NotificationCenter.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "SqlFragment.h"
#include "SqliteDatabase.h"
#include "methods.h"

#include <QLoggingCategory>
#include <QSet>

namespace quorvel {

Q_LOGGING_CATEGORY(lcMemos, "quorvel.memos")

namespace {

// COALESCE gives a memo without a caller row empty name, abid and label instead of NULL; rowid is
// selected by name so rows can be read back with row.int64("rowid").
const QString memoSelect = QStringLiteral(
    "SELECT memos.rowid, memos.*, COALESCE( caller.name,  '' ) AS name, COALESCE( caller.abid,  '' ) AS abid, "
    "COALESCE( caller.label,  '' ) AS label FROM memos LEFT JOIN caller ON memos.phonenumber = caller.phonenumber");

// Columns a memo search may name.
bool isMemoSearchColumn(const QString &column)
{
    // memoSearch pastes the column into the SQL text, so only these exact names pass; any other
    // text makes the search cover all fields.
    static const QStringList allowed = { QStringLiteral("memos.phonenumber"), QStringLiteral("memos.subject"),
        QStringLiteral("memos.body"), QStringLiteral("caller.name") };
    return allowed.contains(column);
}

MemoRow memoRow(const SqliteStatement &row)
{
    return { row.text("subject"), row.text("phonenumber"), row.date("calldate"), row.text("name"),
        row.int64("rowid") };
}

QList<MemoRow> memoRows(QVCallinglist &store, const SqlFragment &query)
{
    QList<MemoRow> rows;
    SqliteDatabase db = store.openDatabase();
    SqliteStatement select = db.prepare(query.sql);
    select.bindAll(query.values);
    // Prepending reverses the ascending query, so the list starts with the newest memo.
    while (select.step() == SqliteStatement::Step::Row)
        rows.prepend(memoRow(select));
    return rows;
}

SqlFragment memoSearch(const QString &profile, const QString &text, const QString &column)
{
    SqlFragment query(memoSelect + QStringLiteral(" WHERE memos.profile = ?"), { QVCallinglist::profileNumber(profile) });
    const QString pattern = SqlFragment::containsPattern(text);
    // A known column is matched alone, with the pattern from containsPattern and backslash as
    // escape character.
    if (isMemoSearchColumn(column)) {
        query.append(QStringLiteral(" AND %1 LIKE ? ESCAPE '\\' ").arg(column), { pattern });
    } else {
        if (!column.isEmpty())
            qCInfo(lcMemos) << "Searching all memo fields instead of unknown column" << column;
        // The fallback also matches the call date formatted with the user's date pattern in local
        // time, so typing part of a date finds memos of that day.
        const QString dateFormat = CallDateFormatter::callDatePattern();
        query.append(QStringLiteral(" AND ( memos.phonenumber LIKE ? ESCAPE '\\' OR memos.subject LIKE ? ESCAPE '\\' "
                                    "OR memos.body LIKE ? ESCAPE '\\' OR caller.name LIKE ? ESCAPE '\\'  OR "
                                    "STRFTIME(?,calldate,'unixepoch','localtime') LIKE ? ESCAPE '\\' ) "),
            { pattern, pattern, pattern, pattern, QVCallinglist::convertedSQLDateFormat(dateFormat), pattern });
    }
    query.append(QStringLiteral(" ORDER BY memos.calldate ASC"));
    return query;
}

} // namespace

QVariantList MemoRow::toList() const
{
    return { subject, phoneNumber, callDate, name, rowId };
}

QVariantList MemoDetailRow::toList() const
{
    // An invalid detail row yields an empty list rather than a list of empty values.
    if (!isValid())
        return {};
    return { subject, body, phoneNumber, callDate, name, abid, label, rowId };
}

QList<MemoRow> CallMemos::getMemosForProfile(QVCallinglist &store, const QString &profile)
{
    return memoRows(store,
        SqlFragment(memoSelect + QStringLiteral(" WHERE memos.profile = ? ORDER BY memos.calldate ASC"),
            { QVCallinglist::profileNumber(profile) }));
}

MemoDetailRow CallMemos::getDetailMemoWithID(QVCallinglist &store, qint64 rowId)
{
    SqliteDatabase db = store.openDatabase();
    SqliteStatement select = db.prepare(memoSelect + QStringLiteral(" WHERE memos.rowid = ?"));
    select.bindAll({ rowId });
    // No memo with that rowid answers a default-constructed MemoDetailRow.
    if (select.step() != SqliteStatement::Step::Row)
        return {};
    return { select.text("subject"), select.text("body"), select.text("phonenumber"), select.date("calldate"),
        select.text("name"), select.text("abid"), select.text("label"), select.int64("rowid") };
}

namespace {

// Runs one writing statement in its own transaction; on failure why gets SQLite's reason (the
// statement's own, not that of the rollback after it).
bool writeMemo(
    SqliteDatabase &db, const QString &sql, const QVariantList &values, qint64 *rowId, QString *why, bool *busy)
{
    SqliteTransaction transaction(db);
    // A transaction that could not begin leaves failure set, so the statement is never run.
    QString failure = transaction.errorMessage();
    if (failure.isEmpty() && !db.execute(sql, values))
        failure = db.errorMessage();
    // Another program's lock is no full disk: it is named as such.
    if (busy)
        *busy = !failure.isEmpty() && SqliteDatabase::isBusy(db.errorCode());
    // The row id is read before commit and only means something for an INSERT; updateMemoWithID
    // passes no rowId.
    if (rowId)
        *rowId = db.lastInsertRowId();
    // Commit is tried only when the statement succeeded; any failure up to here ends in the
    // rollback below.
    if (failure.isEmpty() && !transaction.commit())
        failure = transaction.errorMessage();
    if (failure.isEmpty())
        return true;
    transaction.rollback();
    qCWarning(lcMemos).noquote() << "Memo not stored:" << failure;
    if (why)
        *why = failure;
    return false;
}

} // namespace

qint64 CallMemos::setMemoForProfile(QVCallinglist &store, const QString &profile, const QString &number,
    const QDateTime &callDate, const QString &subject, const QString &body, QString *why, bool *busy)
{
    // A memo with neither subject nor body is not stored; this answers -1 like a failure but
    // leaves why and busy untouched.
    if (subject.isEmpty() && body.isEmpty())
        return -1;
    SqliteDatabase db = store.openDatabase();
    // When the database does not open, why gets the open error and busy is left as the caller set
    // it.
    if (!db.isOpen()) {
        if (why)
            *why = db.errorMessage();
        return -1;
    }
    qint64 rowId = -1;
    // New memos are always stored with category 0.
    if (!writeMemo(db,
            QStringLiteral("INSERT INTO memos (profile, phonenumber, calldate, subject, body, category) VALUES (?, ?, ?, "
                           "?, ?, 0)"),
            { QVCallinglist::profileNumber(profile), number, callDate, subject, body }, &rowId, why, busy))
        return -1;
    return rowId;
}

bool CallMemos::updateMemoWithID(
    QVCallinglist &store, qint64 rowId, const QString &subject, const QString &body, QString *why, bool *busy)
{
    SqliteDatabase db = store.openDatabase();
    if (!db.isOpen()) {
        if (why)
            *why = db.errorMessage();
        return false;
    }
    // Subject and body are both replaced; either may be empty here, unlike on insert.
    return writeMemo(db, QStringLiteral("UPDATE memos SET subject = ?, body = ? WHERE rowid = ?"),
        { subject, body, rowId }, nullptr, why, busy);
}

bool CallMemos::deleteMemoWithID(QVCallinglist &store, qint64 rowId)
{
    SqliteDatabase db = store.openDatabase();
    SqliteTransaction transaction(db);
    const bool ok = db.execute(QStringLiteral("DELETE FROM memos WHERE rowid = ?"), { rowId });
    // commit() is evaluated first, so the transaction is committed even when the DELETE failed;
    // true only when both succeeded.
    return transaction.commit() && ok;
}

QList<MemoRow> CallMemos::searchMemosForProfile(
    QVCallinglist &store, const QString &profile, const QString &text, const QString &column)
{
    return memoRows(store, memoSearch(profile, text, column));
}

QList<QVariantMap> CallMemos::searchMemosAsDictionaryForProfile(
    QVCallinglist &store, const QString &profile, const QString &text, const QString &column)
{
    // The same query as searchMemosForProfile, but each row becomes a map and the rowid is passed
    // as text.
    const SqlFragment query = memoSearch(profile, text, column);
    QList<QVariantMap> records;
    SqliteDatabase db = store.openDatabase();
    SqliteStatement select = db.prepare(query.sql);
    select.bindAll(query.values);
    while (select.step() == SqliteStatement::Step::Row) {
        records.prepend({
            { QStringLiteral("subject"), select.text("subject") },
            { QStringLiteral("body"), select.text("body") },
            { QStringLiteral("phonenumber"), select.text("phonenumber") },
            { QStringLiteral("calldate"), select.date("calldate") },
            { QStringLiteral("name"), select.text("name") },
            { QStringLiteral("rowid"), QString::number(select.int64("rowid")) },
        });
    }
    return records;
}

QList<RecentCallEntry> CallMemos::getLastRecentCallsForProfile(
    QVCallinglist &store, const QString &profile, const QVariantList &excludeCalls)
{
    // Numbers already in the answer or among the given entries, as the store keeps them.
    QSet<QByteArray> taken;
    for (const QVariant &call : excludeCalls) {
        const QVariantList entry = call.toList();
        // An excluded entry is either a list whose first element is the number or a plain value
        // taken as the number; both are kept as UTF-8 bytes to compare with the walk's column
        // bytes.
        taken.insert((entry.isEmpty() ? call.toString() : entry.first().toString()).toUtf8());
    }
    // The hidden-lines condition is appended to both walks, so numbers on hidden lines never
    // appear.
    const SqlFragment hidden = store.hiddenLinesConditionForProfile(profile);
    SqliteDatabase db = store.openDatabase();
    // Prepared once and reset and rebound for each new number, instead of preparing a lookup per
    // entry.
    SqliteStatement name = db.prepare(
        QStringLiteral("SELECT name, abid, label FROM caller WHERE phonenumber = ? LIMIT 1"));
    QList<RecentCallEntry> entries;
    // Incoming calls (state 1) are walked before missed ones (state 2); taken is shared, so a
    // number found among incoming calls is skipped among missed ones and appears at most once.
    for (const auto &[state, kind] : { std::pair { 1, "in" }, std::pair { 2, "missed" } }) {
        // The calls of the state newest first, as the (profile, callstate, calldate) index holds
        // them: the walk ends at the fifth new number, where grouping all calls by number read
        // every call of the state.
        SqlFragment query(QStringLiteral("SELECT callinglist.phonenumber FROM callinglist WHERE callinglist.profile = ? "
                                         "AND callinglist.callstate = ? AND callinglist.phonenumber != ''"),
            { QVCallinglist::profileNumber(profile), state });
        query.append(hidden);
        query.append(QStringLiteral(" ORDER BY callinglist.calldate DESC"));
        SqliteStatement walk = db.prepare(query.sql);
        walk.bindAll(query.values);
        int found = 0;
        // The count is tested before stepping, so no row is read once recentCallsPerKind new
        // numbers are found.
        while (found < recentCallsPerKind && walk.step() == SqliteStatement::Step::Row) {
            const QByteArrayView number = walk.utf8At(0);
            // fromRawData wraps the column bytes for the lookup without copying; only a number
            // actually taken is copied into the set.
            if (taken.contains(QByteArray::fromRawData(number.data(), number.size())))
                continue;
            taken.insert(number.toByteArray());
            ++found;
            // name, abid and label stay empty when the number has no caller row.
            RecentCallEntry entry { QString::fromUtf8(number), {}, {}, {}, QString::fromLatin1(kind) };
            name.reset();
            name.bindUtf8(1, number);
            if (name.step() == SqliteStatement::Step::Row) {
                entry.name = name.textAt(0);
                entry.abid = name.textAt(1);
                entry.label = name.textAt(2);
            }
            entries.append(entry);
        }
    }
    return entries;
}

void CallMemos::writeOutgoingCallWithNumber(const QString &number, const QStringList &contact)
{
    const QString key = QStringLiteral("OutgoingCalls");
    QVariantList calls = methods::getDefaultsArrayForKey(key);
    // QStringList::value gives an empty text for a missing index, so a short or empty contact
    // still makes a four-field entry.
    const QVariantList entry = { number, contact.value(1), contact.value(0), contact.value(2) };
    qsizetype found = -1;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        // Only an identical entry counts as found: the same number with a different contact
        // becomes a second entry.
        if (calls.at(i).toList() == entry) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        // Moving keeps the size, so the list is trimmed only after a prepend, dropping the oldest
        // entries beyond maximumOutgoingCalls.
        calls.move(found, 0);
    } else {
        calls.prepend(QVariant(entry));
        while (calls.size() > maximumOutgoingCalls)
            calls.removeLast();
    }
    methods::setDefaultsForString(calls, key);
    // The refresh is posted after every write, including when an existing entry only moved to the
    // front.
    NotificationCenter::defaultCenter().post(QStringLiteral("REFRESHLATESTCALLSMENU"));
}

} // namespace quorvel
