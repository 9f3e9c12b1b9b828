#pragma once

#include <QAbstractTableModel>

namespace quorvel {

class QVUpdaterController;

// The updater's table: the script's name, the installed and the new version, and a check box
// that marks the script for the update.
class UpdaterTableModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdaterTableModel)

public:
    enum Column { Name, Old, New, Check, ColumnCount };

    explicit UpdaterTableModel(QVUpdaterController &controller, QObject *parent = nullptr);

    // The column's identifier ("name", "old", "new", "check").
    static QString identifier(int column);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A click on a check box: the window decides which row it toggles.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void toggleRequested(int row);

private:
    QVUpdaterController &m_controller;
};

} // namespace quorvel
