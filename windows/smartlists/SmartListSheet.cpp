/*
 * A window-modal sheet that takes everything from QVSmartListController: the name, the rule table
 * model, each row's RuleCriteriaController and the height steps. On construction and on each model
 * reset, fillRows puts a type pop-up, a RuleCriteriaView and add and remove buttons into each
 * row's cells. updateButtons then enables those buttons from the controller's canAddRow and
 * canRemoveRow. The sheet's height is measured once with a single row; applyHeight adds one
 * rule-row height per step. Save, Cancel and reject all go to the controller, which decides when
 * the sheet closes.
 */
#include "SmartListSheet.h"

#include "LocalizedStrings.h"
#include "QVSmartListController.h"
#include "QVSmartTableView.h"
#include "RuleCriteriaController.h"
#include "RuleCriteriaView.h"
#include "SmartRuleTableModel.h"
#include "ui_SmartList.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QToolButton>

namespace quorvel {

namespace {
constexpr int buttonColumnWidth = 30;
constexpr int popUpColumnWidth = 130;
} // namespace

SmartListSheet::SmartListSheet(QVSmartListController &controller, QWidget *parent)
    : QDialog(parent, Qt::Sheet), m_controller(controller), m_ui(std::make_unique<Ui::SmartList>())
{
    m_ui->setupUi(this);
    // Window modality blocks input only to the parent window, not to the whole application.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr_(QStringLiteral("smart_title")));
    m_ui->smartListNameLabel->setText(tr_(QStringLiteral("smart_listname")));
    m_ui->buttonBox->button(QDialogButtonBox::Save)->setText(tr_(QStringLiteral("smart_save")));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr_(QStringLiteral("Cancel")));
    m_ui->smartListName->setText(controller.name());
    // The name is set before connecting, so filling the field does not send the initial name back
    // to the controller.
    connect(m_ui->smartListName, &QLineEdit::textChanged, this,
        [this](const QString &text) { m_controller.setName(text); });
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, &controller, &QVSmartListController::save);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, &controller, &QVSmartListController::cancel);

    QVSmartTableView *table = m_ui->subviewTableView;
    table->setModel(controller.model());
    QHeaderView *columns = table->horizontalHeader();
    // The fixed columns keep their set widths, and Subview takes whatever width is left.
    columns->setSectionResizeMode(SmartRuleTableModel::PopUp, QHeaderView::Fixed);
    columns->setSectionResizeMode(SmartRuleTableModel::Subview, QHeaderView::Stretch);
    columns->setSectionResizeMode(SmartRuleTableModel::Add, QHeaderView::Fixed);
    columns->setSectionResizeMode(SmartRuleTableModel::Remove, QHeaderView::Fixed);
    table->setColumnWidth(SmartRuleTableModel::PopUp, popUpColumnWidth);
    table->setColumnWidth(SmartRuleTableModel::Add, buttonColumnWidth);
    table->setColumnWidth(SmartRuleTableModel::Remove, buttonColumnWidth);
    // A model reset rebuilds every row's widgets.
    connect(controller.model(), &QAbstractItemModel::modelReset, this, &SmartListSheet::fillRows);
    connect(&controller, &QVSmartListController::heightStepsChanged, this, &SmartListSheet::applyHeight);

    // The one-row height; the rows the editor opened with are added to it.
    table->setFixedHeight(table->ruleRowHeight() + 2 * table->frameWidth());
    // Must be measured while the table is one row high and before applyHeight grows it; otherwise
    // the extra rows would be counted twice.
    m_oneRowHeight = sizeHint().height();
    fillRows();
    applyHeight(controller.heightSteps());
}

SmartListSheet::~SmartListSheet() = default;

QLineEdit *SmartListSheet::nameField() const
{
    return m_ui->smartListName;
}

QVSmartTableView *SmartListSheet::ruleTable() const
{
    return m_ui->subviewTableView;
}

QComboBox *SmartListSheet::typePopUp(int row) const
{
    return qobject_cast<QComboBox *>(
        m_ui->subviewTableView->indexWidget(m_controller.model()->index(row, SmartRuleTableModel::PopUp)));
}

RuleCriteriaView *SmartListSheet::ruleView(int row) const
{
    return qobject_cast<RuleCriteriaView *>(
        m_ui->subviewTableView->indexWidget(m_controller.model()->index(row, SmartRuleTableModel::Subview)));
}

QToolButton *SmartListSheet::addButton(int row) const
{
    return qobject_cast<QToolButton *>(
        m_ui->subviewTableView->indexWidget(m_controller.model()->index(row, SmartRuleTableModel::Add)));
}

QToolButton *SmartListSheet::removeButton(int row) const
{
    return qobject_cast<QToolButton *>(
        m_ui->subviewTableView->indexWidget(m_controller.model()->index(row, SmartRuleTableModel::Remove)));
}

// QDialog::reject is not called, so Escape or closing the window does not hide the sheet here; the
// controller's cancel handles it.
void SmartListSheet::reject()
{
    m_controller.cancel();
}

void SmartListSheet::fillRows()
{
    QVSmartTableView *table = m_ui->subviewTableView;
    const SmartRuleTableModel *model = m_controller.model();
    for (int row = 0; row < m_controller.rowCount(); ++row) {
        RuleCriteriaController *rule = m_controller.ruleAt(row);
        auto *popUp = new QComboBox;
        fillTypePopUp(popUp, row);
        // The pop-up is refilled whenever its rule changes, so it follows the rule's type. The
        // pop-up is the connection's context, and row is captured by value, which holds because
        // every reset rebuilds the rows.
        connect(rule, &RuleCriteriaController::changed, popUp, [this, popUp, row] { fillTypePopUp(popUp, row); });
        connect(popUp, &QComboBox::activated, this,
            [this, popUp, row](int index) { m_controller.changeRuleType(row, popUp->itemData(index).toInt()); });
        table->setIndexWidget(model->index(row, SmartRuleTableModel::PopUp), popUp);
        // Its longest kind whole, also in a large desktop font.
        table->setColumnWidth(SmartRuleTableModel::PopUp,
            std::max(table->columnWidth(SmartRuleTableModel::PopUp), popUp->sizeHint().width()));
        // The view is created without a parent; setIndexWidget gives it to the table.
        table->setIndexWidget(model->index(row, SmartRuleTableModel::Subview), new RuleCriteriaView(*rule));
        table->setIndexWidget(model->index(row, SmartRuleTableModel::Add),
            rowButton(QStringLiteral("+"), QStringLiteral("list-add"), row, true));
        table->setIndexWidget(model->index(row, SmartRuleTableModel::Remove),
            rowButton(QStringLiteral("−"), QStringLiteral("list-remove"), row, false));
    }
    // Runs after every row has its buttons, since updateButtons finds them through indexWidget.
    updateButtons();
}

void SmartListSheet::fillTypePopUp(QComboBox *popUp, int row)
{
    const RuleCriteriaController *rule = m_controller.ruleAt(row);
    if (!rule)
        return;
    // Keeps clear and setCurrentIndex from emitting the pop-up's signals while it is refilled.
    const QSignalBlocker block(popUp);
    popUp->clear();
    for (int type : RuleCriteriaController::ruleCriteriaTypes())
        popUp->addItem(RuleCriteriaController::nameForRuleCriteriaType(type), type);
    // If the type is not among the items, findData gives -1 and the pop-up shows no selection.
    popUp->setCurrentIndex(popUp->findData(rule->selectedRuleCriteriaType()));
}

QToolButton *SmartListSheet::rowButton(const QString &text, const QString &themeIcon, int row, bool add)
{
    auto *button = new QToolButton;
    button->setText(text);
    button->setIcon(QIcon::fromTheme(themeIcon));
    button->setAutoRaise(false);
    // A row's buttons act on their own row: the click selects it first.
    connect(button, &QToolButton::clicked, this, [this, row, add] {
        // addRow and removeRow act on the selection, so the clicked row is selected first.
        m_controller.setSelectedRows({ row });
        if (add)
            m_controller.addRow();
        else
            m_controller.removeRow();
    });
    return button;
}

void SmartListSheet::updateButtons()
{
    for (int row = 0; row < m_controller.rowCount(); ++row) {
        if (QToolButton *add = addButton(row))
            add->setEnabled(m_controller.canAddRow());
        if (QToolButton *remove = removeButton(row))
            remove->setEnabled(m_controller.canRemoveRow());
    }
}

void SmartListSheet::applyHeight(int steps)
{
    // Negative steps count as zero, so the table never shrinks below one row.
    const int rows = 1 + qMax(steps, 0);
    QVSmartTableView *table = m_ui->subviewTableView;
    const int rowHeight = table->ruleRowHeight();
    // Example: 2 steps, a row height of 27 and a frame of 1 give 3 * 27 + 2 = 83 pixels for the
    // table, and the sheet grows by 2 * 27 = 54 over its one-row height.
    table->setFixedHeight(rows * rowHeight + 2 * table->frameWidth());
    setFixedHeight(m_oneRowHeight + (rows - 1) * rowHeight);
}

} // namespace quorvel
