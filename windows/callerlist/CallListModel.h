#pragma once

#include "CallListColumns.h"
#include "CallMemos.h"
#include "GroupRows.h"
#include "LocalizedStrings.h"
#include "PlainCells.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <functional>

namespace quorvel {

class QVCallinglistDataSource;

// The list table of the caller-list window: calls under their day headers and the paging row,
// or the current calls. Group rows (headers, paging row) cannot be selected.
class CallListModel final : public QAbstractTableModel, public GroupRows, public PlainCells
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallListModel)

public:
    static constexpr int groupRowHeight = 27;
    static constexpr int rowHeight = 24;

    explicit CallListModel(const QVCallinglistDataSource &source, QObject *parent = nullptr);
    ~CallListModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool isGroupRow(int row) const override;
    bool plainCell(int row, int column, QString &text, QIcon &picture) const override;

    // Distance of a row from the nearest group row at or above it, counting from -1 when
    // there is none; the stripes alternate on it.
    int stripeDistance(int row) const;

    void reload();
    // Rows put in at first, before the paging row (more calls loaded): the source changes its
    // list between the two calls.
    void beginAppend(int first, int count);
    void endAppend(int count);
    // The paging row came or went: the row count follows the source's.
    void followRowCount();
    // The rows from first on go, the source changes its list (change), and its rows from first
    // on come; the rows before stay as they are.
    void replaceRowsFrom(int first, const std::function<void()> &change);
    // A row shows other texts (a day header's count).
    void rowChanged(int row);
    // Calls got or lost their memo.
    void memoMarksChanged();
    // The mark's picture and the tool-tip line of a call's memo.
    static QIcon memoIcon();
    static QString memoMarkText(const MemoRow &memo);

signals:
    // Rows were replaced (replaceRowsFrom): a new list, laid out as one.
    void rowsReplaced();

private:
    QString cellText(int row, int column) const;
    QIcon cellPicture(int row, int column) const;

    const QVCallinglistDataSource &m_source;
    int m_rows = 0;
    // The column titles: the header compares them after every new page.
    LocalizedTexts m_titles;
    // The titles as the header last took them.
    QStringList m_shownTitles;
    QStringList titles() const;
};

} // namespace quorvel
