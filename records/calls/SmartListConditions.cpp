#include "SmartListConditions.h"

#include "CallinglistTypes.h"

#include <QLoggingCategory>

namespace quorvel {

Q_DECLARE_LOGGING_CATEGORY(lcCallinglist)

namespace {

const QString localDay = QStringLiteral("STRFTIME('%Y-%m-%d',callinglist.calldate,'unixepoch','localtime')");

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

QString daysBack(qint64 days)
{
    return QStringLiteral("-%1 day").arg(days);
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
            return fragment.append(localDay + QStringLiteral(" = ") + nowPart("%Y-%m-%d"), { nowSecs });
        case SmartDateThisMonth:
            return fragment.append(localPart("%m") + QStringLiteral(" = ") + nowPart("%m"), { nowSecs });
        case SmartDateThisYear:
            return fragment.append(localPart("%Y") + QStringLiteral(" = ") + nowPart("%Y"), { nowSecs });
        case SmartDateDayIs:
            return fragment.append(localPart("%d") + QStringLiteral(" = ?"), { rule.value });
        case SmartDateMonthIs:
            return fragment.append(localPart("%m") + QStringLiteral(" = ?"), { rule.value });
        case SmartDateYearIs:
            return fragment.append(localPart("%Y") + QStringLiteral(" = ?"), { rule.value });
        case SmartDateWithinLastDays:
            // Seconds of the moment v days ago. Taken without 'localtime': "%s" of a local time
            // would be off by the UTC offset. An unreadable value gives NULL, matching nothing.
            return fragment.append(
                QStringLiteral("callinglist.calldate > STRFTIME('%s',?,'unixepoch','-' || ? || ' day')"),
                { nowSecs, rule.value.trimmed() });
        case SmartDateDaysAgo: {
            const qint64 days = leadingInteger(rule.value);
            return fragment.append(QStringLiteral("( ") + localDay
                    + QStringLiteral(" <= STRFTIME('%Y-%m-%d',?,'unixepoch','localtime',?) AND ") + localDay
                    + QStringLiteral(" > STRFTIME('%Y-%m-%d',?,'unixepoch','localtime',?))"),
                { nowSecs, daysBack(days), nowSecs, daysBack(days + 1) });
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
        default:
            return fragment;
        }
    }
    const QString field = textField(rule.column);
    if (field.isEmpty())
        return fragment;
    switch (rule.condition) {
    case SmartTextIs:
        return fragment.append(field + QStringLiteral(" = ?"), { rule.value });
    case SmartTextIsNot:
        return fragment.append(field + QStringLiteral(" != ?"), { rule.value });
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
