/*
 * Builds one rule row's widgets from the SmartListViews form and fills the three condition pop-ups
 * from the controller's key lists, so an item index equals the controller's condition code. User
 * picks and typing go to the controller. Its changed signal runs refresh, which shows the shown
 * editor's page and copies every editor's state back into the widgets. The controller is held
 * through a QPointer, so the handlers and refresh do nothing once it is gone.
 */
#include "RuleCriteriaView.h"

#include "RuleCriteriaController.h"
#include "ui_SmartListViews.h"

namespace quorvel {

RuleCriteriaView::RuleCriteriaView(RuleCriteriaController &controller, QWidget *parent)
    : QWidget(parent), m_controller(&controller), m_ui(std::make_unique<Ui::SmartListViews>())
{
    m_ui->setupUi(this);
    using Editor = RuleCriteriaController::Editor;
    // subCriteria2 is the date pop-up, subCriteria1 the text pop-up and subCriteria3 the
    // call-state pop-up.
    m_ui->subCriteria2->addItems(RuleCriteriaController::conditionItems(Editor::Date));
    m_ui->subCriteria1->addItems(RuleCriteriaController::conditionItems(Editor::Text));
    m_ui->subCriteria3->addItems(RuleCriteriaController::conditionItems(Editor::CallState));
    // The three condition pop-ups share one width, so the value fields of all rows line up.
    int popUpWidth = 0;
    for (QComboBox *conditions : { m_ui->subCriteria1, m_ui->subCriteria2, m_ui->subCriteria3 })
        popUpWidth = qMax(popUpWidth, conditions->sizeHint().width());
    for (QComboBox *conditions : { m_ui->subCriteria1, m_ui->subCriteria2, m_ui->subCriteria3 }) {
        conditions->setFixedWidth(popUpWidth);
        // activated fires only on a user choice, not on the setCurrentIndex calls in refresh, so
        // refresh does not feed back into the controller.
        connect(conditions, &QComboBox::activated, this, [this](int index) {
            if (m_controller)
                m_controller->setSubCriteriaIndex(index);
        });
    }
    for (QLineEdit *value : { m_ui->criteriaText1, m_ui->criteriaText2 }) {
        // textEdited, unlike textChanged, is not emitted by setText, so refresh's updates are not
        // sent back as edits.
        connect(value, &QLineEdit::textEdited, this, [this](const QString &text) {
            if (m_controller)
                m_controller->setCriteriaText(text);
        });
    }
    connect(&controller, &RuleCriteriaController::changed, this, &RuleCriteriaView::refresh);
    // Shows the controller's current state before any change arrives.
    refresh();
}

RuleCriteriaView::~RuleCriteriaView() = default;

void RuleCriteriaView::refresh()
{
    if (!m_controller)
        return;
    const RuleCriteriaController &rule = *m_controller;
    switch (rule.shownEditor()) {
    case RuleCriteriaController::Editor::Date:
        m_ui->tabView->setCurrentWidget(m_ui->subView2);
        break;
    case RuleCriteriaController::Editor::Text:
        m_ui->tabView->setCurrentWidget(m_ui->subView1);
        break;
    case RuleCriteriaController::Editor::CallState:
        m_ui->tabView->setCurrentWidget(m_ui->subView3);
        break;
    }
    // All three pop-ups are updated whatever the shown page is, so switching the type shows each
    // editor's kept state.
    m_ui->subCriteria2->setCurrentIndex(rule.dateCondition());
    m_ui->subCriteria1->setCurrentIndex(rule.textCondition());
    m_ui->subCriteria3->setCurrentIndex(rule.callStateCondition());
    // Set only when it differs, so typing keeps its cursor.
    if (m_ui->criteriaText2->text() != rule.dateText())
        m_ui->criteriaText2->setText(rule.dateText());
    if (m_ui->criteriaText1->text() != rule.text())
        m_ui->criteriaText1->setText(rule.text());
    // Only the date value field is hidden and shown; the text value field stays visible on its
    // page.
    m_ui->criteriaText2->setVisible(rule.isDateValueShown());
}

} // namespace quorvel
