#pragma once

#include <QAbstractListModel>

#include <functional>

namespace quorvel {

// The location list of the preferences window: one row per stored location in the manager's
// order, showing its name. Editing a name in place hands it to the rename function.
class LocationListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationListModel)

public:
    using Rename = std::function<void(int row, const QString &name)>;

    explicit LocationListModel(QObject *parent = nullptr);

    void setRename(Rename rename) { m_rename = std::move(rename); }
    // Reads the locations again.
    void reload();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_names;
    Rename m_rename;
};

} // namespace quorvel
