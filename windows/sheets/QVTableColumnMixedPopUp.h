#pragma once

#include <QList>
#include <QStringList>

namespace quorvel {

// A rule column whose pop-up changes its items per row: date conditions on date rows,
// call states on call-state rows, text conditions elsewhere. It keeps two lists of 1-based row
// numbers, both empty at first.
class QVTableColumnMixedPopUp final
{
public:
    // The pop-up's items for row (0-based).
    QStringList itemsForRow(int row) const;

    QList<int> dateRows() const { return m_dateRows; }
    void setDateRows(const QList<int> &rows) { m_dateRows = rows; }
    // Adds the row (flag on) or removes it (flag off).
    void setDisabledOfDateRow(int row, bool flag);
    // Removes the row and moves every higher row up by one.
    void removeDisabledOfDateRow(int row);

    QList<int> callStateRows() const { return m_callStateRows; }
    void setCallStateRows(const QList<int> &rows) { m_callStateRows = rows; }
    void setDisabledOfCallStateRow(int row, bool flag);
    void removeDisabledOfCallStateRow(int row);

private:
    static void setRow(QList<int> &rows, int row, bool flag);
    static void removeRow(QList<int> &rows, int row);

    QList<int> m_dateRows;
    QList<int> m_callStateRows;
};

} // namespace quorvel
