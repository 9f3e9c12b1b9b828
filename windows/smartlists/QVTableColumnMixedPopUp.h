#pragma once

#include <QList>
#include <QStringList>

namespace quorvel {

// The items of a pop-up column whose rows offer different choices: date conditions for the date
// rows, call states for the call-state rows, text conditions for all others. Rows are kept as
// 1-based row numbers. No table of the editor uses it; it answers for any that would.
class QVTableColumnMixedPopUp
{
public:
    // The localised items for a 0-based table row.
    QStringList itemsForRow(int row) const;
    // The string keys behind those items.
    QStringList itemKeysForRow(int row) const;

    QList<int> dateRows() const { return m_dateRows; }
    // Adds the row to the date rows (flag true) or removes it (false).
    void setDisabledOfDateRow(int row, bool flag);
    // Removes the row; every higher row number moves down by one.
    void removeDisabledOfDateRow(int row);
    void setDateRows(const QList<int> &rows) { m_dateRows = rows; }

    QList<int> callStateRows() const { return m_callStateRows; }
    void setDisabledOfCallStateRow(int row, bool flag);
    void removeDisabledOfCallStateRow(int row);
    void setCallStateRows(const QList<int> &rows) { m_callStateRows = rows; }

private:
    QList<int> m_dateRows;
    QList<int> m_callStateRows;
};

} // namespace quorvel
