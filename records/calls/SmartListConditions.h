#pragma once

#include "CallinglistStore.h"
#include "SqlFragment.h"

#include <QList>

namespace quorvel {

// Turns the rules of a smart list into an SQL condition for a query on
// "callinglist LEFT JOIN caller": the rules form one group in parentheses that begins with
// " AND ", every value bound. "Today" and the other date rules use the given moment as now.
class SmartListConditions
{
public:
    // nowSecs: the moment taken as now; newCallsReference: the new-calls reference time.
    static SqlFragment conditionFor(const QList<SmartCondition> &rules, qint64 nowSecs, qint64 newCallsReference);

    // The leading integer of a text, as a lenient number reader takes it ("3 days" is 3, "x" 0).
    static qint64 leadingInteger(const QString &text);

    // True when a rule needs the new-calls reference time.
    static bool needsNewCallsReference(const QList<SmartCondition> &rules);

private:
    // The rule alone, without its connector; empty for an unknown column or code.
    static SqlFragment ruleCondition(const SmartCondition &rule, qint64 nowSecs, qint64 newCallsReference);
};

} // namespace quorvel
