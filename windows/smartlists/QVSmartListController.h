#pragma once

#include "CallinglistStore.h"
#include "CallinglistTypes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>
#include <vector>

class QWidget;

namespace quorvel {

class QVCallinglist;
class RuleCriteriaController;
class SmartListSheet;
class SmartRuleTableModel;

// The smart-list editor without its widgets: the list's name, its rule rows in display order,
// the selection they are added after, the sheet's height steps, and saving into the store. One
// editor per opening; it is not used again once its sheet has closed.
class QVSmartListController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVSmartListController)

public:
    // The height of a rule row: the sheet grows and shrinks by it for every row beyond the first.
    static constexpr int rowHeight = 27;

    // The store must outlive the editor.
    explicit QVSmartListController(QVCallinglist &store, QObject *parent = nullptr);
    ~QVSmartListController() override;

    // Opens an editor on a window for a list, its rules read from the store (an invalid list:
    // a new one, with one empty rule). The editor belongs to the window and goes when its sheet
    // closes.
    static QVSmartListController *editSmartList(QWidget *window, QVCallinglist &store, const SmartListRow &list);

    // Fills the editor with the list and its rules; with a parent window, its sheet then opens
    // on that window, window-modal. Without one only the editor is filled.
    void openWindowAttachedTo(QWidget *parent, const SmartListRow &list, const QList<SmartCondition> &criterias);

    SmartListRow listValues() const { return m_listValues; }
    QList<SmartCondition> listCriterias() const { return m_listCriterias; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    RuleCriteriaController *ruleAt(int row) const;
    // The rules of the rows in display order, as saving stores them.
    QList<SmartCondition> rules() const;

    // Rule types in use and free. Every type stays free, so two rules may share a type (a year
    // and a month) and a new row always starts as a date rule.
    QSet<int> usedTypes() const { return m_usedTypes; }
    QSet<int> freeTypes() const { return m_freeTypes; }

    // The rule table's selection: a new row goes after the last selected one.
    QList<int> selectedRows() const { return m_selectedRows; }
    void setSelectedRows(const QList<int> &rows);
    bool canAddRow() const { return !m_freeTypes.isEmpty(); }
    bool canRemoveRow() const { return rowCount() > 1; }
    // A new rule row of the first free type, after the last selected row or at the end.
    void addRow();
    // Removes the selected rows, last first; the last remaining row always stays.
    void removeRow();
    void changeRuleType(int row, int type);

    // How many rule-row heights the sheet has grown beyond its one-row height.
    int heightSteps() const { return m_heightSteps; }

    SmartRuleTableModel *model() const { return m_model.get(); }
    SmartListSheet *sheet() const;
    bool isClosed() const { return m_closed; }

    // Stores the list (an update for an existing list, else a new one) for the current
    // location and posts "UPDATESIDETABLE"; the sheet closes first.
    void save();
    // Closes the sheet; nothing is stored.
    void cancel();

signals:
    void heightStepsChanged(int steps);
    void closed();

private:
    int firstFreeType() const;
    RuleCriteriaController *insertRow(int type);
    void grow(int steps);
    void close();

    QVCallinglist &m_store;
    SmartListRow m_listValues;
    QList<SmartCondition> m_listCriterias;
    QString m_name;
    std::vector<std::unique_ptr<RuleCriteriaController>> m_rows;
    QSet<int> m_usedTypes;
    QSet<int> m_freeTypes;
    QList<int> m_selectedRows;
    int m_heightSteps = 0;
    bool m_closed = false;
    std::unique_ptr<SmartRuleTableModel> m_model;
    QPointer<SmartListSheet> m_sheet;
};

} // namespace quorvel
