/*
 * Shows the updater controller's rows as a four-column table and turns check-box clicks into
 * toggleRequested signals instead of changing anything itself. Each cell is fetched from the
 * controller by column identifier and row on every call. The controller's rowsChanged resets the
 * whole model, and checkChanged refreshes a single check cell.
 */
#include "UpdaterTableModel.h"

#include "LocalizedStrings.h"
#include "QVUpdaterController.h"

namespace quorvel {

UpdaterTableModel::UpdaterTableModel(QVUpdaterController &controller, QObject *parent)
    : QAbstractTableModel(parent)
    , m_controller(controller)
{
    // A full reset, because a change of rows can also change their count.
    connect(&controller, &QVUpdaterController::rowsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&controller, &QVUpdaterController::checkChanged, this, [this](int row) {
        // Only the check cell and its role are announced, so views re-read just that cell.
        emit dataChanged(index(row, Check), index(row, Check), { Qt::CheckStateRole });
    });
}

QString UpdaterTableModel::identifier(int column)
{
    switch (column) {
    case Name: return QStringLiteral("name");
    case Old: return QStringLiteral("old");
    case New: return QStringLiteral("new");
    case Check: return QStringLiteral("check");
    default: return QString();
    }
}

int UpdaterTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_controller.numberOfRows();
}

int UpdaterTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant UpdaterTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    // The Check column's value is read as a bool and shown only as a check state, never as text.
    const QVariant value = m_controller.objectValue(identifier(index.column()), index.row());
    if (index.column() == Check) {
        if (role == Qt::CheckStateRole)
            return value.toBool() ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    }
    if (role == Qt::DisplayRole)
        return value;
    return QVariant();
}

QVariant UpdaterTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Other orientations and roles return nothing, so the vertical header shows no row numbers.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case Name: return tr_(QStringLiteral("updater_name"));
    case Old: return tr_(QStringLiteral("updater_installed"));
    case New: return tr_(QStringLiteral("updater_new"));
    case Check: return tr_(QStringLiteral("updater_check"));
    default: return QVariant();
    }
}

Qt::ItemFlags UpdaterTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == Check)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool UpdaterTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The requested state is ignored because the window decides what the row becomes. Returning
    // true does not mean the check changed; the cell updates only when checkChanged arrives.
    Q_UNUSED(value)
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != Check)
        return false;
    emit toggleRequested(index.row());
    return true;
}

} // namespace quorvel
