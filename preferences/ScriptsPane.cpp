/*
 * Builds the widgets of the actions page and wires them to a ScriptPaneController, which holds the
 * script list, the selection and the enabled and shown states. User actions go from the widgets to
 * the controller. The controller's selectionShown signal brings its state back through
 * showSelection, and problemChanged fills the problem label. The preferences controller gets a
 * callback that refreshes the table for a location, and the destructor clears that callback again.
 * The list view reads its rows through a ScriptTableModel built on the same ScriptPaneController.
 */
#include "ScriptsPane.h"

#include "LocalizedStrings.h"
#include "QVPreferencesController.h"
#include "ScriptPaneController.h"
#include "ScriptTableModel.h"
#include "ui_NewPreferences.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Translation keys of the four event boxes in box order; box i passes event number i + 1 to the
// controller.
const char *const kBoxKeys[4] = { "script_inCallStarts", "script_inCallEnds", "script_outCallStarts", "script_outCallEnds" };
// Object names of the same four boxes, in the same order as kBoxKeys.
const char *const kBoxNames[4] = { "inCallStarts", "inCallEnds", "outCallStarts", "outCallEnds" };

} // namespace

// Parented to the window, so the pane and the controller it creates as its child go away with the
// window.
ScriptsPane::ScriptsPane(Ui::NewPreferences &ui, QVPreferencesController &controller, QWidget *window)
    : QObject(window)
    , m_controller(controller)
    , m_window(window)
    , m_scripts(new ScriptPaneController(this))
{
    // The model has to exist before build, which hands it to the list view.
    m_model = new ScriptTableModel(*m_scripts, this);
    build(ui.actionsPage);
    // Every change the script controller makes is reported to the preferences controller as an
    // unsaved change.
    m_scripts->setMarkChanged([this] { m_controller.markChanged(); });
    connect(m_scripts, &ScriptPaneController::selectionShown, this, &ScriptsPane::showSelection);
    // The preferences controller calls this to refresh the script table for a given location.
    controller.setRefreshScriptTable(
        [this](const std::shared_ptr<QVPreferences> &location) { m_scripts->refreshScriptTable(location); });
    // Fills the table right away for the location being edited.
    m_scripts->refreshScriptTable(controller.editPreferences());
}

ScriptsPane::~ScriptsPane()
{
    // An empty callback, so the preferences controller no longer calls into this pane.
    m_controller.setRefreshScriptTable({});
}

void ScriptsPane::build(QWidget *page)
{
    // Script list on the left, details on the right; the detail column gets the extra width
    // through its stretch of 1.
    auto *layout = new QHBoxLayout(page);

    auto *listColumn = new QVBoxLayout;
    m_table = new QListView(page);
    m_table->setObjectName(QStringLiteral("scriptTable"));
    m_table->setAccessibleName(tr_(QStringLiteral("actions")));
    m_table->setModel(m_model);
    // One script at a time, matching the single selected row the controller keeps.
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows cannot be edited in place.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setMaximumWidth(240);
    listColumn->addWidget(m_table);
    auto *buttons = new QHBoxLayout;
    m_addButton = new QToolButton(page);
    m_addButton->setObjectName(QStringLiteral("addScript"));
    m_addButton->setText(QStringLiteral("+"));
    m_addButton->setToolTip(tr_(QStringLiteral("script_add")));
    m_deleteButton = new QToolButton(page);
    m_deleteButton->setObjectName(QStringLiteral("deleteScript"));
    m_deleteButton->setText(QStringLiteral("\u2212"));
    m_deleteButton->setToolTip(tr_(QStringLiteral("script_delete")));
    m_editButton = new QPushButton(tr_(QStringLiteral("script_edit")), page);
    m_editButton->setObjectName(QStringLiteral("editScript"));
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_deleteButton);
    buttons->addStretch();
    buttons->addWidget(m_editButton);
    listColumn->addLayout(buttons);
    // Says why "+" or "Edit" did nothing.
    m_problem = new QLabel(page);
    m_problem->setObjectName(QStringLiteral("scriptProblem"));
    // Plain text, so a problem message is never read as markup.
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    m_problem->setMaximumWidth(220);
    // Hidden until the controller reports a non-empty problem.
    m_problem->hide();
    listColumn->addWidget(m_problem);
    layout->addLayout(listColumn);

    auto *detailColumn = new QVBoxLayout;
    auto *events = new QGroupBox(tr_(QStringLiteral("script_events")), page);
    auto *eventLayout = new QVBoxLayout(events);
    // Box i stands for event number i + 1 in toogleScriptStarts; for example the third box,
    // outCallStarts, passes 3.
    for (int i = 0; i < 4; ++i) {
        m_boxes[i] = new QCheckBox(tr_(QString::fromLatin1(kBoxKeys[i])), events);
        m_boxes[i]->setObjectName(QString::fromLatin1(kBoxNames[i]));
        eventLayout->addWidget(m_boxes[i]);
        // clicked fires on user clicks but not on setChecked, so the check states set in
        // showSelection never toggle an event.
        connect(m_boxes[i], &QCheckBox::clicked, this, [this, i](bool on) { m_scripts->toogleScriptStarts(i + 1, on); });
    }
    detailColumn->addWidget(events);

    m_divider = new QFrame(page);
    m_divider->setObjectName(QStringLiteral("scriptDividerLine"));
    m_divider->setFrameShape(QFrame::HLine);
    m_divider->setFrameShadow(QFrame::Sunken);
    detailColumn->addWidget(m_divider);
    auto *parameterRow = new QHBoxLayout;
    m_parameterLabel = new QLabel(tr_(QStringLiteral("script_parameter")), page);
    m_parameterLabel->setObjectName(QStringLiteral("scriptParameterLabel"));
    m_parameter = new QLineEdit(page);
    m_parameter->setObjectName(QStringLiteral("scriptParameter"));
    // The buddy lets the label's shortcut move focus to the parameter field.
    m_parameterLabel->setBuddy(m_parameter);
    parameterRow->addWidget(m_parameterLabel);
    parameterRow->addWidget(m_parameter, 1);
    detailColumn->addLayout(parameterRow);
    // Only the user's typing is stored; texts shown for a selection are not edits.
    connect(m_parameter, &QLineEdit::textEdited, this,
        [this](const QString &text) { m_scripts->saveScriptParameter(text, m_scripts->selectedScript()); });

    auto *descriptionLabel = new QLabel(tr_(QStringLiteral("script_description")), page);
    detailColumn->addWidget(descriptionLabel);
    m_description = new QPlainTextEdit(page);
    m_description->setObjectName(QStringLiteral("scriptDescription"));
    // The description is shown only; the user cannot change it here.
    m_description->setReadOnly(true);
    descriptionLabel->setBuddy(m_description);
    detailColumn->addWidget(m_description, 1);
    layout->addLayout(detailColumn, 1);

    // Hands the selected row, or -1 for none, to the controller only when it differs from the
    // controller's row, so a selection made by showSelection does not call selectScript again.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = m_table->selectionModel()->selectedRows();
        const int row = rows.isEmpty() ? -1 : rows.constFirst().row();
        if (row != m_scripts->selectedRow())
            m_scripts->selectScript(row);
    });
    connect(m_addButton, &QToolButton::clicked, this, &ScriptsPane::openAddDialog);
    // Delete and edit go straight to the controller; showSelection decides when the buttons are
    // enabled.
    connect(m_deleteButton, &QToolButton::clicked, m_scripts, &ScriptPaneController::deleteScriptFile);
    connect(m_editButton, &QPushButton::clicked, m_scripts, &ScriptPaneController::editScriptFile);
    connect(m_scripts, &ScriptPaneController::problemChanged, this, [this] {
        m_problem->setText(m_scripts->problem());
        // The label is visible only while the problem text is not empty.
        m_problem->setVisible(!m_scripts->problem().isEmpty());
    });
}

// Copies the controller's state into the widgets after the controller announced a selection.
void ScriptsPane::showSelection()
{
    const int row = m_scripts->selectedRow();
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    const int shown = rows.isEmpty() ? -1 : rows.constFirst().row();
    // The view's selection changes only when it differs from the controller's row, which keeps the
    // selectionChanged handler from asking the controller again.
    if (shown != row) {
        if (row < 0)
            m_table->clearSelection();
        else
            m_table->selectionModel()->select(m_model->index(row), QItemSelectionModel::ClearAndSelect);
    }
    // All four boxes share one enabled state; each checked state comes from the controller's boxes
    // in the same order.
    for (int i = 0; i < 4; ++i) {
        m_boxes[i]->setEnabled(m_scripts->boxesEnabled());
        m_boxes[i]->setChecked(m_scripts->boxes()[i]);
    }
    m_deleteButton->setEnabled(m_scripts->deleteEnabled());
    m_editButton->setEnabled(m_scripts->editEnabled());
    // The label, the field and the divider line are shown or hidden together.
    const bool parameter = m_scripts->parameterShown();
    m_parameterLabel->setVisible(parameter);
    m_parameter->setVisible(parameter);
    m_divider->setVisible(parameter);
    // Setting the text only when it differs keeps the cursor where it is while the user types.
    if (m_parameter->text() != m_scripts->parameterText())
        m_parameter->setText(m_scripts->parameterText());
    // The description is replaced on every call.
    m_description->setPlainText(m_scripts->description());
}

void ScriptsPane::openAddDialog()
{
    // The dialog deletes itself on close; the pane learns the choice only through fileSelected.
    auto *dialog = new QFileDialog(m_window, tr_(QStringLiteral("script_add")));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Only one existing file can be chosen.
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog matches the filter in any letter case and cannot make folders.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ReadOnly);
    // Lists only .scpt files under the localized label.
    dialog->setNameFilter(tr_(QStringLiteral("script_files")) + QStringLiteral(" (*.scpt)"));
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        // A path that shouldEnableURL rejects is dropped without adding anything.
        if (ScriptPaneController::shouldEnableURL(path))
            m_scripts->addScriptFile(path);
    });
    // open returns at once and blocks only the window; the chosen path arrives later through
    // fileSelected.
    dialog->open();
}

} // namespace quorvel
