/*
 * Edits one smart list's rules without widgets of its own. The rule rows are owned as
 * RuleCriteriaController objects in display order, and a table model reloads from them after each
 * change; a SmartListSheet opened on the parent window shows them. Each row added or removed
 * beyond the first changes heightSteps, which is reported through heightStepsChanged. The first
 * save or cancel closes the editor, hides the sheet and emits closed, and an editor made by
 * editSmartList then deletes itself.
 */
#include "QVSmartListController.h"

#include "NotificationCenter.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "RuleCriteriaController.h"
#include "SmartListSheet.h"
#include "SmartRuleTableModel.h"

#include <QLoggingCategory>
#include <QWidget>

#include <algorithm>

namespace quorvel {

namespace {
Q_LOGGING_CATEGORY(lcSmartList, "quorvel.smartlist")
}

QVSmartListController::QVSmartListController(QVCallinglist &store, QObject *parent)
    : QObject(parent), m_store(store), m_model(std::make_unique<SmartRuleTableModel>(*this))
{
    const QList<int> types = RuleCriteriaController::ruleCriteriaTypes();
    // Every criteria type starts free and none is ever taken away, so firstFreeType keeps
    // returning the smallest type.
    m_freeTypes = QSet<int>(types.begin(), types.end());
}

QVSmartListController::~QVSmartListController()
{
    // The QPointer is null once the window has destroyed the sheet, so the sheet is deleted here
    // only if it still exists.
    delete m_sheet;
}

QVSmartListController *QVSmartListController::editSmartList(
    QWidget *window, QVCallinglist &store, const SmartListRow &list)
{
    // The editor is parented to the window and deleted later on closed, so whichever happens first
    // ends it.
    auto *editor = new QVSmartListController(store, window);
    connect(editor, &QVSmartListController::closed, editor, &QObject::deleteLater);
    editor->openWindowAttachedTo(
        window, list, list.isValid() ? store.getSmartConditionsForID(list.rowId) : QList<SmartCondition>());
    return editor;
}

void QVSmartListController::openWindowAttachedTo(
    QWidget *parent, const SmartListRow &list, const QList<SmartCondition> &criterias)
{
    m_listValues = list;
    m_listCriterias = criterias;
    // With no rules a single row is added. Otherwise there is one row per stored rule, growing by
    // one step from the second row on, so three rules leave heightSteps at 2.
    if (criterias.isEmpty()) {
        addRow();
    } else {
        for (const SmartCondition &rule : criterias) {
            insertRow(firstFreeType())->setRuleCriteriaType(rule.column, rule.condition, rule.value);
            if (rowCount() >= 2)
                grow(1);
        }
        m_name = list.name;
    }
    m_model->reload();
    if (parent) {
        m_sheet = new SmartListSheet(*this, parent);
        m_sheet->open();
        parent->raise();
        parent->activateWindow();
    }
}

RuleCriteriaController *QVSmartListController::ruleAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows.at(static_cast<size_t>(row)).get() : nullptr;
}

SmartListSheet *QVSmartListController::sheet() const
{
    return m_sheet;
}

QList<SmartCondition> QVSmartListController::rules() const
{
    QList<SmartCondition> rules;
    for (const auto &row : m_rows)
        rules << row->rule();
    return rules;
}

void QVSmartListController::setSelectedRows(const QList<int> &rows)
{
    m_selectedRows.clear();
    for (int row : rows) {
        if (row >= 0 && row < rowCount() && !m_selectedRows.contains(row))
            m_selectedRows << row;
    }
    // Out-of-range and repeated rows are dropped and the rest sorted, so the last entry is the
    // highest selected row, which insertRow places new rows after.
    std::sort(m_selectedRows.begin(), m_selectedRows.end());
}

void QVSmartListController::addRow()
{
    if (!canAddRow())
        return;
    insertRow(firstFreeType());
    m_model->reload();
    if (rowCount() >= 2)
        grow(1);
}

void QVSmartListController::removeRow()
{
    const QList<int> selected = m_selectedRows;
    m_selectedRows.clear();
    int removed = 0;
    // Erasing from the highest index down keeps the lower indexes valid, and the loop stops when
    // one row is left. For example, with 3 rows and {0, 1, 2} selected, rows 2 and 1 go, row 0
    // stays, and the sheet shrinks by 2 steps.
    for (auto it = selected.crbegin(); it != selected.crend() && canRemoveRow(); ++it) {
        m_rows.erase(m_rows.begin() + *it);
        ++removed;
    }
    if (removed == 0)
        return;
    m_model->reload();
    grow(-removed);
}

void QVSmartListController::changeRuleType(int row, int type)
{
    if (RuleCriteriaController *rule = ruleAt(row))
        rule->setSelectedRuleCriteriaType(type);
}

int QVSmartListController::firstFreeType() const
{
    // SmartColumnDate is the fallback when no type is free.
    return m_freeTypes.isEmpty() ? SmartColumnDate : *std::min_element(m_freeTypes.begin(), m_freeTypes.end());
}

RuleCriteriaController *QVSmartListController::insertRow(int type)
{
    auto rule = std::make_unique<RuleCriteriaController>();
    rule->setSelectedRuleCriteriaType(type);
    RuleCriteriaController *added = rule.get();
    const auto at = m_selectedRows.isEmpty() ? m_rows.end() : m_rows.begin() + m_selectedRows.constLast() + 1;
    m_rows.insert(at, std::move(rule));
    return added;
}

void QVSmartListController::grow(int steps)
{
    m_heightSteps += steps;
    emit heightStepsChanged(m_heightSteps);
}

void QVSmartListController::save()
{
    // A closed editor ignores any further save or cancel, so closed is emitted only once.
    if (m_closed)
        return;
    close();
    const auto location = QVPreferencesManager::sharedManager().currentPreferences();
    const QString profile = location ? location->activeProfile() : QString();
    // With no active profile nothing is stored, but the editor still closes and emits closed.
    if (profile.isEmpty()) {
        qCWarning(lcSmartList) << "No current location: the smart list was not saved";
        emit closed();
        return;
    }
    // An existing list is updated by its row id; an invalid one is inserted as a new list.
    if (m_listValues.isValid())
        m_store.updateSmartListForProfile(profile, m_name, rules(), m_listValues.rowId);
    else
        m_store.insertSmartList(profile, m_name, rules());
    NotificationCenter::defaultCenter().post(QStringLiteral("UPDATESIDETABLE"));
    emit closed();
}

void QVSmartListController::cancel()
{
    if (m_closed)
        return;
    close();
    emit closed();
}

void QVSmartListController::close()
{
    m_closed = true;
    if (m_sheet)
        m_sheet->hide();
}

} // namespace quorvel
