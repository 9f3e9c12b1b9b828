/*
 * Exposes the script pane controller's names as a flat list model. Row count and text are read
 * from the controller on each request, and the controller's reload and mark signals become a model
 * reset or a dataChanged over all rows.
 */
#include "ScriptTableModel.h"

#include "ScriptPaneController.h"

namespace quorvel {

ScriptTableModel::ScriptTableModel(ScriptPaneController &controller, QObject *parent)
    : QAbstractListModel(parent)
    , m_controller(controller)
{
    // A reload replaces the whole list, so the model resets.
    connect(&controller, &ScriptPaneController::tableReloaded, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&controller, &ScriptPaneController::marksChanged, this, [this] {
        // The guard avoids index(-1) on an empty list; only the text roles change.
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1), { Qt::DisplayRole, Qt::ToolTipRole });
    });
}

int ScriptTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: valid parents have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_controller.allScripts().size());
}

QVariant ScriptTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_controller.displayName(index.row());
    return QVariant();
}

} // namespace quorvel
