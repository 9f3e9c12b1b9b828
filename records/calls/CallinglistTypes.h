#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <variant>

namespace quorvel {

// State of a call in the store: the router's list type 4 is stored as outgoing.
// 10: a call the router rejected or blocked, the number its TR-064 call list gives it.
enum CallState : int { CallStateIncoming = 1, CallStateMissed = 2, CallStateOutgoing = 3, CallStateRejected = 10 };

// The list code of a list query: 1 to 3 one call state, 6 new calls, 9 + n the n-th smart list
// (7 and 8 the first one), anything else all calls.
enum CallListFilter : int {
    CallListAll = 0,
    CallListIncoming = 1,
    CallListMissed = 2,
    CallListOutgoing = 3,
    CallListNewCalls = 6,
    CallListFirstSmartList = 9,
};

// Kind of a bookkeeping row (profile = minus the location's profile number). The last two are
// no times: RefreshTimeOutgoingAsType4's row says that the location's router writes outgoing
// calls as type 4 (and so rejected ones as 3), with the date it was first seen; a
// RefreshTimeDeletedCall row is a call the user deleted (its date and number, as the call had
// them), so that no later import takes it in again. There is one such row per deleted call.
enum RefreshTimeKind : int {
    RefreshTimeCallList = 0,
    RefreshTimeVoicemail = 1,
    RefreshTimeFax = 2,
    RefreshTimeOutgoingAsType4 = 3,
    RefreshTimeDeletedCall = 4,
};

// A call the user deleted, as it was stored: what an undo puts back.
struct DeletedCall
{
    qint64 profile = 0;
    qint64 callState = 0;
    QVariant callDate; // as stored (whole seconds, or seconds with a fraction)
    QString phoneNumber;
    QString extension;
    QString line;
    QString duration;

    bool operator==(const DeletedCall &) const = default;
};

struct RefreshTimeRow
{
    qint64 profile = 0; // the location's profile number (stored negated)
    RefreshTimeKind kind = RefreshTimeCallList;
    QDateTime date;
};

// Current firmware writes an own number with the kind of its line in front
// ("Internet: 030123456"), older firmware and the call monitor the number alone: calls are grouped
// and matched by the number without that kind. Text without such a kind stays as it is.
QString ownNumberWithoutLineKind(const QString &line);
// The same as an SQL expression over a column of own numbers ("callinglist.line").
QString ownNumberWithoutLineKindSql(const QString &column);

// Where a call's text lies among the UTF-8 bytes its page holds.
struct HeldText
{
    qint32 at = 0;
    qint32 size = 0;
};

// One call of a list. value(position) gives the classic positional form (11 positions).
struct CallinglistRow
{
    // The texts of a call, as a page may hold them.
    enum Text : int { Name, PhoneNumber, Extension, Line, Duration, Abid, Label, TextCount };

    QString dateText;
    QString name;
    QString phoneNumber;
    QString extension;
    QString line;
    QString duration;
    QString abid;
    QString label;
    int callState = 0;
    qint64 rowId = 0;
    // The call's moment (milliseconds since 1970 UTC) and the local time's offset from UTC then
    // (seconds): a page holds a call's date without a date object of its own.
    qint64 callMSecs = 0;
    int utcOffset = 0;
    // A call of a page that holds its texts (a window's page, which makes only the texts it
    // shows): the text fields above are empty, and these say where the page keeps each one.
    bool textsHeld = false;
    std::array<HeldText, TextCount> held {};

    // The text field of a call that does not hold its texts.
    const QString &field(Text text) const;

    // The moment as a date and time that carries its local offset: date() and time() are the
    // local ones.
    QDateTime callDate() const { return QDateTime::fromMSecsSinceEpoch(callMSecs, Qt::OffsetFromUTC, utcOffset); }
    void setCallDate(const QDateTime &date);
    // Milliseconds since 1970 in local time: the local day and time of day, without a time zone.
    qint64 localMSecs() const { return callMSecs + qint64(utcOffset) * 1000; }

    static constexpr int positionCount = 11;
    QVariant value(int position) const;
};

// The header of a run of calls of one day (10 positions: day, count, six "", -1, -1).
struct CallinglistDayHeaderRow
{
    QString dayText;
    QString callCount;

    static constexpr int positionCount = 10;
    QVariant value(int position) const;
};

// One entry of a list: a day header or a call, in display order.
using CallinglistItem = std::variant<CallinglistDayHeaderRow, CallinglistRow>;

inline bool isDayHeader(const CallinglistItem &item)
{
    return std::holds_alternative<CallinglistDayHeaderRow>(item);
}

// The counts of one location, one per side-table row of the caller-list window.
struct CallsCounterArray
{
    enum Position : int {
        Incoming = 0,
        Outgoing = 1,
        Missed = 2,
        All = 3,
        CurrentCalls = 4,
        NewCalls = 5,
        Voicemail = 6,
        Fax = 7,
        FirstSmartList = 8,
    };

    qint64 incoming = 0;
    qint64 outgoing = 0;
    qint64 missed = 0;
    qint64 all = 0;
    qint64 newCalls = 0;
    QList<qint64> smartLists; // in ascending row id of the lists

    int size() const { return FirstSmartList + static_cast<int>(smartLists.size()); }
    // The count at a side-table position; 0 for the rows that have no count.
    qint64 at(int position) const;
    QList<qint64> toList() const;

    bool operator==(const CallsCounterArray &) const = default;
};

// A saved filter: row id and name. An invalid one (rowId 0) means no smart list.
struct SmartListRow
{
    qint64 rowId = 0;
    QString name;

    bool isValid() const { return rowId > 0; }
    bool operator==(const SmartListRow &) const = default;
};

// Column of a smart-list rule.
enum SmartListColumn : int {
    SmartColumnDate = 0,
    SmartColumnName = 1,
    SmartColumnNumber = 2,
    SmartColumnExtension = 3,
    SmartColumnLine = 4,
    SmartColumnDuration = 5,
    SmartColumnCallState = 6,
};

// Condition codes of the date column.
enum SmartDateCondition : int {
    SmartDateToday = 0,
    SmartDateThisMonth = 1,
    SmartDateThisYear = 2,
    SmartDateDayIs = 3,
    SmartDateMonthIs = 4,
    SmartDateYearIs = 5,
    SmartDateWithinLastDays = 6,
    SmartDateDaysAgo = 7,
};

// Condition codes of the text columns (name, number, extension, line, duration).
enum SmartTextCondition : int {
    SmartTextIs = 0,
    SmartTextIsNot = 1,
    SmartTextContains = 2,
    SmartTextDoesNotContain = 3,
};

// Condition codes of the call-state column.
enum SmartCallStateCondition : int {
    SmartCallIncoming = 0,
    SmartCallOutgoing = 1,
    SmartCallMissed = 2,
    SmartCallNew = 3,
    SmartCallRejected = 4,
};

// An order for the list query: a sort expression of the allowed table and "ASC" or "DESC".
struct SortDescriptor
{
    QString expression;
    QString direction;

    bool operator==(const SortDescriptor &) const = default;
};

} // namespace quorvel
