/*
 * A table model with no data of its own. Its row count is read live from the controller and its
 * four columns are fixed, so the cells only host the widgets the sheet puts into them. reload
 * resets the model, so attached views read the row count again.
 */
#include "SmartRuleTableModel.h"

#include "QVSmartListController.h"

namespace quorvel {

SmartRuleTableModel::SmartRuleTableModel(const QVSmartListController &controller, QObject *parent)
    : QAbstractTableModel(parent), m_controller(controller)
{ }

SmartRuleTableModel::~SmartRuleTableModel() = default;

int SmartRuleTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent gets no rows, which keeps the table flat.
    return parent.isValid() ? 0 : m_controller.rowCount();
}

int SmartRuleTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SmartRuleTableModel::data(const QModelIndex &, int) const
{
    return {};
}

Qt::ItemFlags SmartRuleTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void SmartRuleTableModel::reload()
{
    // The empty begin and end pair is the point: the reset alone makes views re-read the rows, and
    // the sheet rebuilds its widgets on it.
    beginResetModel();
    endResetModel();
}

} // namespace quorvel
