/*
 * Picks the condition items one row of a mixed pop-up column offers, from two lists of 1-based row
 * numbers. A row in the date list gets date condition keys, a row in the call-state list gets
 * call-state keys, and any other row gets text keys, each localised through tr_. The set and
 * remove helpers keep each list free of duplicates. On removal, higher numbers shift down so they
 * keep naming the same rows.
 */
#include "QVTableColumnMixedPopUp.h"

#include "CallinglistTypes.h"
#include "LocalizedStrings.h"
#include "RuleCriteriaController.h"

namespace quorvel {

namespace {

void setRow(QList<int> &rows, int row, bool flag)
{
    // The contains check stops a row from being added twice; clearing the flag drops every copy.
    if (flag && !rows.contains(row))
        rows << row;
    else if (!flag)
        rows.removeAll(row);
}

// Example: removing row 3 from {2, 5} leaves {2, 4}, and removing row 2 from it leaves {4}.
void removeRow(QList<int> &rows, int row)
{
    rows.removeAll(row);
    for (int &other : rows) {
        if (other > row)
            --other;
    }
}

} // namespace

QStringList QVTableColumnMixedPopUp::itemKeysForRow(int row) const
{
    // row + 1 turns the 0-based table row into the stored 1-based number; a row in both lists gets
    // the date items, since that list is checked first.
    if (m_dateRows.contains(row + 1)) {
        // The date conditions up to the last days; the column never offered the days-ago one.
        return RuleCriteriaController::dateConditionKeys().first(SmartDateDaysAgo);
    }
    if (m_callStateRows.contains(row + 1))
        return RuleCriteriaController::callStateConditionKeys();
    return RuleCriteriaController::textConditionKeys();
}

QStringList QVTableColumnMixedPopUp::itemsForRow(int row) const
{
    QStringList items;
    for (const QString &key : itemKeysForRow(row))
        items << tr_(key);
    return items;
}

void QVTableColumnMixedPopUp::setDisabledOfDateRow(int row, bool flag)
{
    setRow(m_dateRows, row, flag);
}

void QVTableColumnMixedPopUp::removeDisabledOfDateRow(int row)
{
    removeRow(m_dateRows, row);
}

void QVTableColumnMixedPopUp::setDisabledOfCallStateRow(int row, bool flag)
{
    setRow(m_callStateRows, row, flag);
}

void QVTableColumnMixedPopUp::removeDisabledOfCallStateRow(int row)
{
    removeRow(m_callStateRows, row);
}

} // namespace quorvel
