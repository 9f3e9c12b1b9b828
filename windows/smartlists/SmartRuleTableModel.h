#pragma once

#include <QAbstractTableModel>

namespace quorvel {

class QVSmartListController;

// The smart-list editor's rule table: one row per rule row of the editor, in display order.
// Its cells hold no data of their own: the sheet puts each row's type pop-up, rule editor and
// add and remove buttons into them.
class SmartRuleTableModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmartRuleTableModel)

public:
    enum Column : int { PopUp = 0, Subview, Add, Remove, ColumnCount };

    explicit SmartRuleTableModel(const QVSmartListController &controller, QObject *parent = nullptr);
    ~SmartRuleTableModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Takes the editor's rows again.
    void reload();

private:
    const QVSmartListController &m_controller;
};

} // namespace quorvel
