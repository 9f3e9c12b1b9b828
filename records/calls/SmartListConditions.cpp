#include "SmartListConditions.h"

#include "CallinglistTypes.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <algorithm>

namespace quorvel {

Q_DECLARE_LOGGING_CATEGORY(lcCallinglist)

namespace {

QString textField(int column)
{
    switch (column) {
    case SmartColumnName:
        return QStringLiteral("caller.name");
    case SmartColumnNumber:
        return QStringLiteral("callinglist.phonenumber");
    case SmartColumnExtension:
        return QStringLiteral("callinglist.extension");
    case SmartColumnLine:
        return QStringLiteral("callinglist.line");
    case SmartColumnDuration:
        return QStringLiteral("callinglist.duration");
    default:
        return QString();
    }
}

// A shift for SQLite's date modifiers: "+1 day", "-3 day", "+0 year".
QString shift(qint64 count, const char *unit)
{
    return (count >= 0 ? QStringLiteral("+") : QString()) + QString::number(count) + u' ' + QLatin1String(unit);
}

// The start of the local day (or year) of the bound moment, shifted by a bound count, in seconds
// since 1970. SQLite works it out once from the bound values, so the call date is compared with a
// fixed range and the index on it is used; nothing is computed per row.
QString localStart(const char *unit)
{
    return QStringLiteral("STRFTIME('%s',?,'unixepoch','localtime','start of %1',?,'utc')").arg(QLatin1String(unit));
}

// Calls from the start of the local day (or year) `first` units after now's up to the start of
// the one `end` units after it.
SqlFragment localRange(const char *unit, qint64 nowSecs, qint64 first, qint64 end)
{
    SqlFragment fragment;
    return fragment.append(QStringLiteral("( callinglist.calldate >= ") + localStart(unit)
            + QStringLiteral(" AND callinglist.calldate < ") + localStart(unit) + QStringLiteral(" )"),
        { nowSecs, shift(first, unit), nowSecs, shift(end, unit) });
}

// A text rule: the field searched for the rule's text, or compared whole (as whole, with
// wholeValue: an own number without the kind of its line).
SqlFragment textCondition(
    const QString &field, const QString &whole, const QString &wholeValue, const SmartCondition &rule)
{
    SqlFragment fragment;
    switch (rule.condition) {
    case SmartTextIs:
        return fragment.append(whole + QStringLiteral(" = ?"), { wholeValue });
    case SmartTextIsNot:
        return fragment.append(whole + QStringLiteral(" != ?"), { wholeValue });
    case SmartTextContains:
        return fragment.append(
            field + QStringLiteral(" LIKE ? ESCAPE '\\'"), { SqlFragment::containsPattern(rule.value) });
    case SmartTextDoesNotContain:
        return fragment.append(
            field + QStringLiteral(" NOT LIKE ? ESCAPE '\\'"), { SqlFragment::containsPattern(rule.value) });
    default:
        return fragment;
    }
}

} // namespace

qint64 SmartListConditions::leadingInteger(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed.at(end) == u'-' || trimmed.at(end) == u'+'))
        ++end;
    while (end < trimmed.size() && trimmed.at(end) >= u'0' && trimmed.at(end) <= u'9')
        ++end;
    return trimmed.left(end).toLongLong();
}

bool SmartListConditions::needsNewCallsReference(const QList<SmartCondition> &rules)
{
    for (const SmartCondition &rule : rules) {
        if (rule.column == SmartColumnCallState && rule.condition == SmartCallNew)
            return true;
    }
    return false;
}

SqlFragment SmartListConditions::ruleCondition(const SmartCondition &rule, qint64 nowSecs, qint64 newCallsReference)
{
    SqlFragment fragment;
    if (rule.column == SmartColumnDate) {
        auto localPart = [](const char *part) {
            return QStringLiteral("STRFTIME('%1',callinglist.calldate,'unixepoch','localtime')")
                .arg(QLatin1String(part));
        };
        auto nowPart = [](const char *part) {
            return QStringLiteral("STRFTIME('%1',?,'unixepoch','localtime')").arg(QLatin1String(part));
        };
        switch (rule.condition) {
        case SmartDateToday:
            return localRange("day", nowSecs, 0, 1);
        // Any year's month of the same number: no single range, so this one stays per row.
        case SmartDateThisMonth:
            return fragment.append(localPart("%m") + QStringLiteral(" = ") + nowPart("%m"), { nowSecs });
        case SmartDateThisYear:
            return localRange("year", nowSecs, 0, 1);
        case SmartDateDayIs:
            return fragment.append(localPart("%d") + QStringLiteral(" = ?"), { rule.value });
        case SmartDateMonthIs:
            return fragment.append(localPart("%m") + QStringLiteral(" = ?"), { rule.value });
        case SmartDateYearIs: {
            // The year as four digits, as the stored date's year is written; anything else matches
            // no call.
            const QString year = rule.value;
            const bool fourDigits = year.size() == 4
                && std::all_of(year.begin(), year.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
            const QDate first(fourDigits ? year.toInt() : 0, 1, 1);
            if (!first.isValid())
                return fragment.append(QStringLiteral("callinglist.calldate IS NULL AND 0"));
            const QDateTime start = first.startOfDay();
            return fragment.append(QStringLiteral("( callinglist.calldate >= ? AND callinglist.calldate < ? )"),
                { start.toSecsSinceEpoch(), first.addYears(1).startOfDay().toSecsSinceEpoch() });
        }
        case SmartDateWithinLastDays:
            // Seconds of the moment v days ago. Taken without 'localtime': "%s" of a local time
            // would be off by the UTC offset. An unreadable value gives NULL, matching nothing.
            return fragment.append(
                QStringLiteral("callinglist.calldate > STRFTIME('%s',?,'unixepoch','-' || ? || ' day')"),
                { nowSecs, rule.value.trimmed() });
        case SmartDateDaysAgo: {
            // The local day n days before today; a negative count is no day.
            const qint64 days = leadingInteger(rule.value);
            if (days < 0)
                return fragment.append(QStringLiteral("callinglist.calldate IS NULL AND 0"));
            return localRange("day", nowSecs, -days, 1 - days);
        }
        default:
            return fragment;
        }
    }
    if (rule.column == SmartColumnCallState) {
        switch (rule.condition) {
        case SmartCallIncoming:
            return fragment.append(QStringLiteral("callinglist.callstate = 1"));
        case SmartCallOutgoing:
            return fragment.append(QStringLiteral("callinglist.callstate = 3"));
        case SmartCallMissed:
            return fragment.append(QStringLiteral("callinglist.callstate = 2"));
        case SmartCallNew:
            return fragment.append(QStringLiteral("callinglist.calldate > ?"), { newCallsReference });
        case SmartCallRejected:
            return fragment.append(QStringLiteral("callinglist.callstate = 10"));
        default:
            return fragment;
        }
    }
    const QString field = textField(rule.column);
    if (field.isEmpty())
        return fragment;
    if (rule.column == SmartColumnName) {
        // A call's name is its number's row of the name cache (one row per number): the numbers
        // whose name matches are found there once, instead of a look-up for every call.
        const SqlFragment name = textCondition(field, field, rule.value, rule);
        if (name.isEmpty())
            return name;
        return fragment.append(
            QStringLiteral("callinglist.phonenumber IN (SELECT caller.phonenumber FROM caller WHERE ") + name.sql
                + QLatin1Char(')'),
            name.values);
    }
    // An own number is the same with or without the kind of its line in front; a part of the
    // text ("contains") may be that kind.
    const bool ownNumber = rule.column == SmartColumnLine;
    return textCondition(field, ownNumber ? ownNumberWithoutLineKindSql(field) : field,
        ownNumber ? ownNumberWithoutLineKind(rule.value) : rule.value, rule);
}

SqlFragment SmartListConditions::conditionFor(
    const QList<SmartCondition> &rules, qint64 nowSecs, qint64 newCallsReference)
{
    SqlFragment group;
    bool first = true;
    for (const SmartCondition &rule : rules) {
        const SqlFragment condition = ruleCondition(rule, nowSecs, newCallsReference);
        if (condition.isEmpty()) {
            qCWarning(lcCallinglist) << "Smart-list rule with unknown column" << rule.column << "or condition"
                                     << rule.condition << "ignored";
            continue;
        }
        // "Days ago" rules after the first are alternatives: (1 day ago) OR (2 days ago).
        if (!first)
            group.append(rule.condition == SmartDateDaysAgo && rule.column == SmartColumnDate
                    ? QStringLiteral(" OR ")
                    : QStringLiteral(" AND "));
        group.append(condition);
        first = false;
    }
    if (group.isEmpty())
        return group;
    SqlFragment result;
    result.append(QStringLiteral(" AND ( ")).append(group).append(QStringLiteral(" ) "));
    return result;
}

} // namespace quorvel
