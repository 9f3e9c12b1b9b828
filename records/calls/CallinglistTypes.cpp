/*
 * Strips a leading line kind from own numbers, both in C++ and as an equivalent SQL expression, so
 * the two give the same grouping. It also maps calls, day headers and counters onto the numbered
 * positions their callers read. setCallDate splits a date into milliseconds and an offset, which
 * callDate() rebuilds. CallsCounterArray flattens its fixed counts and smart-list counts into one
 * list.
 */
#include "CallinglistTypes.h"

#include <algorithm>

namespace quorvel {

// The kind is what comes before the first ": " when it holds no digit.
QString ownNumberWithoutLineKind(const QString &line)
{
    // A colon below 1 (no ": " at all, or one at the very start) means there is no kind. For
    // "Internet: 030123456", colon is 8 and "Internet" holds no digit, so the result is
    // "030123456". For "030: 123" the part before the colon has digits, so the line stays as it
    // is.
    const qsizetype colon = line.indexOf(QLatin1String(": "));
    if (colon < 1)
        return line;
    const QStringView kind = QStringView(line).first(colon);
    if (std::any_of(kind.begin(), kind.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return line;
    qsizetype start = colon + 2;
    // Extra spaces after ": " are skipped, as ltrim does in the SQL form.
    while (start < line.size() && line.at(start) == u' ')
        ++start;
    return line.mid(start);
}

QString ownNumberWithoutLineKindSql(const QString &column)
{
    // Mirrors ownNumberWithoutLineKind. instr counts from 1, so "> 1" matches colon >= 1, GLOB
    // '*[0-9]*' tests for a digit, and ltrim drops spaces. The column is pasted in as text and
    // must be a column expression.
    return QStringLiteral("(CASE WHEN instr(%1, ': ') > 1 AND substr(%1, 1, instr(%1, ': ') - 1) NOT GLOB "
                          "'*[0-9]*' THEN ltrim(substr(%1, instr(%1, ': ') + 2), ' ') ELSE %1 END)")
        .arg(column);
}

QVariant CallinglistRow::value(int position) const
{
    switch (position) {
    case 0:
        return dateText;
    case 1:
        return name;
    case 2:
        return phoneNumber;
    case 3:
        return extension;
    case 4:
        return line;
    case 5:
        return duration;
    case 6:
        return abid;
    case 7:
        return label;
    case 8:
        return callState;
    case 9:
        return rowId;
    case 10:
        return callDate();
    default:
        return QVariant();
    }
}

const QString &CallinglistRow::field(Text text) const
{
    switch (text) {
    case Name:
        return name;
    case PhoneNumber:
        return phoneNumber;
    case Extension:
        return extension;
    case Line:
        return line;
    case Duration:
        return duration;
    case Abid:
        return abid;
    // Label and any other value, such as TextCount, answer the label.
    case Label:
    default:
        return label;
    }
}

void CallinglistRow::setCallDate(const QDateTime &date)
{
    // The offset is kept beside the moment, so callDate() gives back the same local date and time.
    callMSecs = date.toMSecsSinceEpoch();
    utcOffset = date.offsetFromUtc();
}

QVariant CallinglistDayHeaderRow::value(int position) const
{
    switch (position) {
    case 0:
        return dayText;
    case 1:
        return callCount;
    case 8:
    case 9:
        return -1;
    default:
        // Positions 2 to 7 are empty strings and 8 and 9 are -1, matching a call's callstate and
        // rowid columns. Anything outside 0 to 9 is an invalid QVariant.
        return position > 1 && position < positionCount ? QVariant(QString()) : QVariant();
    }
}

qint64 CallsCounterArray::at(int position) const
{
    switch (position) {
    case Incoming:
        return incoming;
    case Outgoing:
        return outgoing;
    case Missed:
        return missed;
    case All:
        return all;
    case NewCalls:
        return newCalls;
    default:
        // CurrentCalls, Voicemail and Fax fall here and give 0. With two smart lists, size() is 10
        // and at(9) is smartLists[1].
        if (position >= FirstSmartList && position < size())
            return smartLists.at(position - FirstSmartList);
        return 0;
    }
}

QList<qint64> CallsCounterArray::toList() const
{
    QList<qint64> list;
    list.reserve(size());
    for (int i = 0; i < size(); ++i)
        list.append(at(i));
    return list;
}

} // namespace quorvel
