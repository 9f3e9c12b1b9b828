/*
 * Presents the source's side-table rows as a three-column table (icon, title, count badge) for a
 * view. The row count and a snapshot of each row's title and badge are taken at construction,
 * while data() reads the source anew on every call. reload() compares a fresh snapshot with the
 * kept one to choose between a full reset and one dataChanged span, so it has to be called after
 * the source changes for views to learn of it.
 */
#include "SideTableModel.h"

#include "CallerlistImages.h"
#include "CallerlistRoles.h"
#include "LocalizedStrings.h"
#include "QVCallinglistDataSource.h"
#include "SideTableRows.h"

#include <QSize>
#include <QTextDocument>

namespace quorvel {

// The header declares m_source before m_rows and m_shown, so shownRows() can already read the
// source in this initializer list.
SideTableModel::SideTableModel(const QVCallinglistDataSource &source, QObject *parent)
    : QAbstractTableModel(parent), m_source(source), m_rows(source.sideTableRowCount()), m_shown(shownRows())
{ }

SideTableModel::~SideTableModel() = default;

// Any other column, ColumnCount itself included, gives an empty string.
QString SideTableModel::identifier(int column)
{
    switch (column) {
    case Icon:
        return QStringLiteral("icon");
    case Title:
        return QStringLiteral("title");
    case Counter:
        return QStringLiteral("counter");
    default:
        return QString();
    }
}

int SideTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : m_rows;
}

int SideTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SideTableModel::data(const QModelIndex &index, int role) const
{
    // Indexes of another model, out of range or with a parent are refused before the source is
    // asked about the row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == Title ? QVariant(m_source.titleForRow(row)) : QVariant();
    case Qt::AccessibleTextRole:
        // The count is drawn as a badge; a screen reader reads it as a number, none as nothing.
        if (index.column() == Counter) {
            const qint64 count = m_source.badgeForRow(row);
            // A badge of 0 or less reads as an empty string; a badge of 3 reads as "3".
            return count > 0 ? QString::number(count) : QString();
        }
        return {};
    case Qt::ToolTipRole:
        // Converted from plain text so that markup characters in a title are escaped in the
        // tooltip and not read as rich text.
        return index.column() == Title ? QVariant(Qt::convertFromPlainText(m_source.titleForRow(row))) : QVariant();
    case Qt::DecorationRole:
        return index.column() == Icon ? QVariant(CallerlistImages::icon(SideTableRows::imageForRow(row))) : QVariant();
    case ImageNameRole:
        return index.column() == Icon ? SideTableRows::imageForRow(row) : QString();
    case RawValueRole:
        // One raw value per column: the badge for Counter, the title for Title, and the row number
        // itself for Icon.
        if (index.column() == Counter)
            return m_source.badgeForRow(row);
        return index.column() == Title ? QVariant(m_source.titleForRow(row)) : QVariant(row);
    case BadgeCountRole:
        return m_source.badgeForRow(row);
    case GroupRowRole:
        // Side-table rows are never group rows.
        return false;
    case Qt::SizeHintRole:
        // A width of -1 leaves the width to the view; every row asks for a height of 18.
        return QSize(-1, 18);
    default:
        return {};
    }
}

QVariant SideTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The table shows no header; a screen reader names its columns.
    static const char *const titles[] = { "accessibleListKind", "accessibleListName", "accessibleListCount" };
    // The section is range-checked before it indexes the three-entry array; all other roles and
    // orientations go to the base class.
    if (orientation == Qt::Horizontal && role == Qt::AccessibleTextRole && section >= 0
        && section < ColumnCount)
        return tr_(QString::fromLatin1(titles[section]));
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags SideTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QList<SideTableModel::Shown> SideTableModel::shownRows() const
{
    QList<Shown> shown;
    // The count is read from the source anew, so reload() can compare it with the kept one.
    const int rows = m_source.sideTableRowCount();
    shown.reserve(rows);
    for (int row = 0; row < rows; ++row)
        shown.append({ m_source.titleForRow(row), m_source.badgeForRow(row) });
    return shown;
}

void SideTableModel::reload()
{
    const int rows = m_source.sideTableRowCount();
    // A changed row count cannot be sent as per-row changes, so the whole model is reset, for
    // example when 9 rows become 10.
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        m_shown = shownRows();
        endResetModel();
        return;
    }
    // Equal count: the first and last differing rows are found. If rows 1 and 4 changed, first is
    // 1 and last is 4, and one dataChanged covers rows 1 to 4, unchanged rows 2 and 3 included.
    const QList<Shown> shown = shownRows();
    int first = -1;
    int last = -1;
    for (int row = 0; row < m_rows; ++row) {
        // A row with no kept snapshot counts as changed.
        if (row < m_shown.size() && shown.at(row) == m_shown.at(row))
            continue;
        if (first < 0)
            first = row;
        last = row;
    }
    // Stored before the signal, so the next reload compares against what the view now shows.
    m_shown = shown;
    // When nothing differs, no signal is sent and the view does not repaint.
    if (first >= 0)
        emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

} // namespace quorvel
