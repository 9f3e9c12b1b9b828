/*
 * Serves the caller-list table from a QVCallinglistDataSource. The model keeps only its own row
 * count and the column titles, and asks the source for each cell's text, picture, raw value and
 * group flag when a view asks. Every change in row count goes through reload,
 * beginAppend/endAppend, followRowCount or replaceRowsFrom, and each wraps it in Qt's begin/end
 * calls so that m_rows moves in step with the source. Texts from outside pass through
 * OutsideText::shown before they are shown. Memo marks come from the source's memoForRow, and
 * memoMarksChanged repaints them over the Name column.
 */
#include "CallListModel.h"

#include "CallerlistImages.h"
#include "CallerlistRoles.h"
#include "CallinglistTypes.h"
#include "LocalizedStrings.h"
#include "OutsideText.h"
#include "QVCallinglistDataSource.h"

#include <QSize>
#include <QTextDocument>

namespace quorvel {

// The row count is taken from the source now, and changes later only through the methods below.
// The title keys follow CallListColumns' order, with an empty key for the picture column.
// m_shownTitles starts empty, so a replaceRowsFrom before any reload always announces the header.
CallListModel::CallListModel(const QVCallinglistDataSource &source, QObject *parent)
    : QAbstractTableModel(parent), m_source(source), m_rows(source.listRowCount()),
      m_titles({ QString(), QStringLiteral("title_date"), QStringLiteral("title_name"), QStringLiteral("title_number"),
          QStringLiteral("title_extension"), QStringLiteral("title_line"), QStringLiteral("title_duration") })
{ }

CallListModel::~CallListModel() = default;

int CallListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : m_rows;
}

int CallListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : CallListColumns::Count;
}

QVariant CallListModel::data(const QModelIndex &index, int role) const
{
    // Asked for every cell at every paint: a plain check, as checkIndex() with its virtual calls
    // costs a quarter of answering a cell.
    if (!index.isValid() || index.model() != this || index.row() >= m_rows || index.column() >= CallListColumns::Count)
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, column);
    case Qt::ToolTipRole: {
        // A rejected call's picture gets a fixed text as its tool-tip, found by comparing the
        // image name with CallStateRejected written as a number.
        if (column == CallListColumns::CallStateImage && m_source.listImage(row) == QString::number(CallStateRejected))
            return tr_(QStringLiteral("rejectedCall"));
        QString text = OutsideText::shown(m_source.listText(row, column));
        if (column == CallListColumns::Name) {
            // The memo line goes under the name, and the newline is added only when there is a
            // name to put it under.
            if (const auto memo = m_source.memoForRow(row))
                text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + memoMarkText(*memo);
        }
        // convertFromPlainText escapes outside text so it is never read as markup. An empty text
        // gives no tool-tip at all.
        return text.isEmpty() ? QVariant() : QVariant(Qt::convertFromPlainText(text));
    }
    case Qt::DecorationRole:
        if (column == CallListColumns::CallStateImage || column == CallListColumns::Name) {
            const QIcon picture = cellPicture(row, column);
            // A name without a memo gives no decoration at all, not a null icon.
            return column == CallListColumns::Name && picture.isNull() ? QVariant() : QVariant(picture);
        }
        return {};
    case Qt::AccessibleTextRole:
        // The kind of call, which the list shows only as a picture; the other cells read as shown.
        if (column == CallListColumns::CallStateImage)
            return CallerlistImages::text(m_source.listImage(row));
        return {};
    case ImageNameRole:
        return column == CallListColumns::CallStateImage ? m_source.listImage(row) : QString();
    case RawValueRole:
        return m_source.listRawValue(row, column);
    case GroupRowRole:
        return m_source.isGroupRow(row);
    case StripeDistanceRole:
        return stripeDistance(row);
    case Qt::SizeHintRole:
        // Width -1 leaves the width to the view; only the height is set: 27 for a group row and 24
        // for a call.
        return QSize(-1, m_source.isGroupRow(row) ? groupRowHeight : rowHeight);
    case Qt::TextAlignmentRole:
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant CallListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= CallListColumns::Count)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_titles.text(section);
    if (role == Qt::AccessibleTextRole && section == CallListColumns::CallStateImage)
        return tr_(QStringLiteral("smart_callstate"));
    // The header's raw value is the column identifier, for example "date" for section 1.
    if (role == RawValueRole)
        return CallListColumns::identifier(section);
    return {};
}

QString CallListModel::cellText(int row, int column) const
{
    // Names and numbers come from the router and the feed: shown without direction controls.
    return OutsideText::shown(m_source.listText(row, column));
}

QIcon CallListModel::cellPicture(int row, int column) const
{
    if (column == CallListColumns::CallStateImage)
        return CallerlistImages::icon(m_source.listImage(row));
    // The mark of a call with a memo, before its name.
    if (column == CallListColumns::Name && m_source.memoForRow(row))
        return memoIcon();
    return QIcon();
}

bool CallListModel::plainCell(int row, int column, QString &text, QIcon &picture) const
{
    // Outside the table the out-parameters are left untouched and false is returned.
    if (row < 0 || row >= m_rows || column < 0 || column >= CallListColumns::Count)
        return false;
    text = cellText(row, column);
    picture = cellPicture(row, column);
    return true;
}

bool CallListModel::isGroupRow(int row) const
{
    return m_source.isGroupRow(row);
}

Qt::ItemFlags CallListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Group rows take clicks (the paging row loads more) but are never selected.
    if (m_source.isGroupRow(index.row()))
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Walks up to the nearest group row. With a header at row 3, row 5 gives 2; with no header above,
// the walk ends at -1, so row 2 gives 3. The cost grows with the distance.
int CallListModel::stripeDistance(int row) const
{
    int group = row;
    while (group >= 0 && !m_source.isGroupRow(group))
        --group;
    return row - group;
}

QString CallListModel::memoMarkText(const MemoRow &memo)
{
    return tr_(QStringLiteral("memoMark")).arg(OutsideText::shown(memo.subject));
}

QIcon CallListModel::memoIcon()
{
    static const QIcon icon(QStringLiteral(":/monitor/btn_note.svg"));
    return icon;
}

void CallListModel::memoMarksChanged()
{
    // An empty model has no index to name, so no signal is sent.
    if (m_rows > 0)
        emit dataChanged(index(0, CallListColumns::Name), index(m_rows - 1, CallListColumns::Name),
            { Qt::DecorationRole, Qt::ToolTipRole });
}

void CallListModel::reload()
{
    // The titles are taken again inside the reset, so the header shows the current language.
    beginResetModel();
    m_rows = m_source.listRowCount();
    m_shownTitles = titles();
    endResetModel();
}

void CallListModel::beginAppend(int first, int count)
{
    // m_rows grows only in endAppend. Both calls need the same count, and the source changes its
    // list between them.
    beginInsertRows(QModelIndex(), first, first + count - 1);
}

void CallListModel::endAppend(int count)
{
    m_rows += count;
    endInsertRows();
}

void CallListModel::followRowCount()
{
    // Rows are only added or taken at the end, matching the source's count.
    const int rows = m_source.listRowCount();
    if (rows > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows(QModelIndex(), rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
}

void CallListModel::replaceRowsFrom(int first, const std::function<void()> &change)
{
    // A first past the end is clamped: with 6 rows and first 10, nothing is removed.
    first = std::clamp(first, 0, m_rows);
    if (first < m_rows) {
        beginRemoveRows(QModelIndex(), first, m_rows - 1);
        m_rows = first;
        endRemoveRows();
    }
    // change runs while the model shows only the rows before first, so no view reads a row that
    // the source is replacing.
    change();
    const int rows = m_source.listRowCount();
    if (rows > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    // Titles of another language since the last list reach the header, as after a reset.
    if (titles() != m_shownTitles) {
        m_shownTitles = titles();
        emit headerDataChanged(Qt::Horizontal, 0, CallListColumns::Count - 1);
    }
    emit rowsReplaced();
}

QStringList CallListModel::titles() const
{
    QStringList titles;
    for (int column = 0; column < CallListColumns::Count; ++column)
        titles << m_titles.text(column);
    return titles;
}

void CallListModel::rowChanged(int row)
{
    // Rows out of range are ignored; all columns of the row are marked changed.
    if (row >= 0 && row < m_rows)
        emit dataChanged(index(row, 0), index(row, CallListColumns::Count - 1));
}

} // namespace quorvel
