/*
 * Tests one rule against the local time of a moment, and turns a rule list into flags in the same
 * order.
 */
#include "CallByCall.h"

namespace quorvel::CallByCall {

bool applies(const CallByCallRow &row, const QDateTime &when)
{
    if (row.zone < 1 || row.zone > 4)
        return false;
    const QDateTime local = when.toLocalTime();
    const int hour = local.time().hour();
    // With first hour 8 and stop hour 18, hour 8 passes and hour 18 fails.
    if (row.firstHour > hour || row.stopHour <= hour)
        return false;
    // Qt numbers Monday 1 to Sunday 7, so only 6 and 7 count as weekend.
    const bool weekend = local.date().dayOfWeek() >= Qt::Saturday;
    switch (row.dayKind) {
    case 1:
        return true;
    case 2:
        return !weekend;
    case 3:
        return weekend;
    default:
        return false;
    }
}

QList<bool> offeredRows(const QList<CallByCallRow> &rows, const QDateTime &when)
{
    QList<bool> offered;
    offered.reserve(rows.size());
    for (const CallByCallRow &row : rows)
        offered.append(!row.prefix.isEmpty() && applies(row, when));
    return offered;
}

} // namespace quorvel::CallByCall
