/*
 * A flat table model over its own copy of the memo rows, which setMemos replaces as a whole. Cells
 * are computed on request by the static text(), which data() uses for display, tool tips and the
 * sorting role. The static helpers also serve callers that need a cell's text without a model.
 */
#include "MemoTableModel.h"

#include "CallDateFormatter.h"
#include "LocalizedStrings.h"
#include "OutsideText.h"


namespace quorvel {

MemoTableModel::MemoTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void MemoTableModel::setMemos(const QList<MemoRow> &memos)
{
    // A full reset is used because the new list may differ in length and order; views re-read
    // everything.
    beginResetModel();
    m_memos = memos;
    endResetModel();
}

QString MemoTableModel::identifier(int column)
{
    switch (column) {
    case Name:
        return QStringLiteral("name");
    case Title:
        return QStringLiteral("title");
    case Date:
        return QStringLiteral("date");
    default:
        return {};
    }
}

QString MemoTableModel::dateText(const QDateTime &date)
{
    // An invalid date gives an empty cell instead of a formatted text.
    return date.isValid() ? CallDateFormatter::formatCallDate(date) : QString();
}

QString MemoTableModel::text(const MemoRow &memo, int column)
{
    switch (column) {
    case Name:
        return memo.name.isEmpty() ? memo.phoneNumber : memo.name;
    case Title:
        return memo.subject;
    case Date:
        return dateText(memo.callDate);
    default:
        return {};
    }
}

int MemoTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_memos.size());
}

int MemoTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MemoTableModel::data(const QModelIndex &index, int role) const
{
    // Invalid indexes and child indexes are rejected, so m_memos.at() below only ever sees rows of
    // the flat table.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MemoRow &memo = m_memos.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // Views show display texts as plain text; tool tips guess, so they are escaped.
        // Names and numbers come from outside: without their direction controls.
        return role == Qt::ToolTipRole ? OutsideText::shown(text(memo, index.column())).toHtmlEscaped()
                                       : OutsideText::shown(text(memo, index.column()));
    case RawValueRole:
        // The date is returned as a QDateTime so that sorting compares times, not formatted text.
        // Other columns return the text without OutsideText::shown.
        if (index.column() == Date)
            return memo.callDate;
        return text(memo, index.column());
    default:
        return {};
    }
}

QVariant MemoTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers are supplied; every other request gets an empty value.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return tr_(QStringLiteral("title_name"));
    case Title:
        return tr_(QStringLiteral("subject"));
    case Date:
        return tr_(QStringLiteral("title_date"));
    default:
        return {};
    }
}

} // namespace quorvel
