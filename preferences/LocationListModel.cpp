/*
 * Lists the manager's locations by name for a flat view and lets their names be edited in place.
 * reload reads the names again inside a model reset. setData keeps the new name and then calls the
 * rename function with its row.
 */
#include "LocationListModel.h"

#include "QVPreferencesManager.h"

namespace quorvel {

LocationListModel::LocationListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    reload();
}

void LocationListModel::reload()
{
    beginResetModel();
    m_names.clear();
    for (const auto &location : QVPreferencesManager::sharedManager().locations())
        m_names.append(location->locationName());
    endResetModel();
}

int LocationListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: no row has children.
    return parent.isValid() ? 0 : static_cast<int>(m_names.size());
}

QVariant LocationListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_names.at(index.row());
    return {};
}

bool LocationListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // Surrounding blanks are dropped, so "  Home " is stored as "Home". An empty result or an
    // unchanged name is refused with false and calls no rename.
    const QString name = value.toString().trimmed();
    if (name.isEmpty() || name == m_names.at(index.row()))
        return false;
    m_names[index.row()] = name;
    emit dataChanged(index, index, { Qt::DisplayRole, Qt::EditRole });
    // The row reports true even when no rename function is set.
    if (m_rename)
        m_rename(index.row(), name);
    return true;
}

Qt::ItemFlags LocationListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

} // namespace quorvel
