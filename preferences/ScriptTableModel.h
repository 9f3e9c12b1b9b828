#pragma once

#include <QAbstractListModel>

namespace quorvel {

class ScriptPaneController;

// The script pane's table: one row per script, its name after "» " when it runs on some event.
class ScriptTableModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScriptTableModel)

public:
    explicit ScriptTableModel(ScriptPaneController &controller, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    ScriptPaneController &m_controller;
};

} // namespace quorvel
