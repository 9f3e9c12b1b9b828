/*
 * Decides the items of a rule column's pop-up per row from two lists of 1-based row numbers, and
 * keeps those lists in step when rows are added, cleared or deleted.
 */
#include "QVTableColumnMixedPopUp.h"

#include "LocalizedStrings.h"

namespace quorvel {

namespace {

QStringList texts(std::initializer_list<const char *> keys)
{
    QStringList list;
    for (const char *key : keys)
        list << tr_(QString::fromLatin1(key));
    return list;
}

} // namespace

QStringList QVTableColumnMixedPopUp::itemsForRow(int row) const
{
    // The row is 0-based and the lists are 1-based, hence the +1; a row in both lists gets the
    // date items, since that list is checked first.
    if (m_dateRows.contains(row + 1)) {
        return texts({ "smart_today", "smart_curr_month", "smart_curr_year", "smart_day", "smart_month", "smart_year",
            "smart_last_days" });
    }
    if (m_callStateRows.contains(row + 1))
        return texts({ "CallinPhoneList", "CalloutPhoneList", "CallinfailedPhoneList", "smart_new_call" });
    return texts({ "smart_is", "smart_is_not", "smart_contains", "smart_contains_not" });
}

void QVTableColumnMixedPopUp::setRow(QList<int> &rows, int row, bool flag)
{
    if (flag) {
        // The contains check keeps duplicates out, so a later removeAll has just one entry to
        // remove.
        if (!rows.contains(row))
            rows << row;
    } else {
        rows.removeAll(row);
    }
}

void QVTableColumnMixedPopUp::removeRow(QList<int> &rows, int row)
{
    // Deleting a row moves every later row up: with {2, 5}, removing 3 gives {2, 4}, and removing
    // 2 gives {4}.
    rows.removeAll(row);
    for (int &other : rows) {
        if (other > row)
            --other;
    }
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
