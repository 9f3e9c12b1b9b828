#pragma once

#include "CallMemos.h"

#include <QAbstractTableModel>
#include <QList>

namespace quorvel {

// The memo window's table: one row per memo, the columns "name", "title" and "date".
class MemoTableModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoTableModel)

public:
    enum Column { Name, Title, Date, ColumnCount };
    // The cell's value for sorting: the date as a date, the texts as shown.
    static constexpr int RawValueRole = Qt::UserRole + 1;

    explicit MemoTableModel(QObject *parent = nullptr);

    void setMemos(const QList<MemoRow> &memos);
    // The column's identifier as the interface file names it.
    static QString identifier(int column);
    // The shown text of a cell; the name column falls back to the number.
    static QString text(const MemoRow &memo, int column);
    static QString dateText(const QDateTime &date);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<MemoRow> m_memos;
};

} // namespace quorvel
