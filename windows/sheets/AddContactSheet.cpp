/*
 * Builds the add-to-address-book sheet's widgets and keeps them in step with an
 * AddContactSheetController, which holds every value and decides every mode. Edits reach the
 * controller at set points: the radio buttons, search field and result list write their changes at
 * once, while store() copies the typed fields and the label index just before the company box
 * moves names and before a save. load() goes the other way, filling the widgets from the
 * controller with their signals blocked. showModes() and showResults() redraw the enabled fields
 * and the result list from the controller's state. Save and Cancel only emit signals, so the owner
 * decides when the sheet closes.
 */
#include "AddContactSheet.h"

#include "AddContactSheetController.h"
#include "LocalizedStrings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quorvel {

AddContactSheet::AddContactSheet(AddContactSheetController &controller, QWidget *parent)
    : QDialog(parent, Qt::Sheet)
    , m_controller(controller)
    , m_phone(new QLineEdit(this))
    , m_lastName(new QLineEdit(this))
    , m_firstName(new QLineEdit(this))
    , m_company(new QLineEdit(this))
    , m_isCompany(new QCheckBox(tr_(QStringLiteral("contactSheetIsCompany")), this))
    , m_label(new QComboBox(this))
    , m_new(new QRadioButton(tr_(QStringLiteral("contactSheetNew")), this))
    , m_existing(new QRadioButton(tr_(QStringLiteral("contactSheetExisting")), this))
    , m_search(new QLineEdit(this))
    , m_results(new QListWidget(this))
{
    // Window-modal: only the parent window is blocked while the sheet is up, not the rest of the
    // program.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr_(QStringLiteral("addcontacttoab")));
    // Items are added in phoneLabels() order, so a pop-up index and the controller's label index
    // name the same label.
    for (const QString &label : AddContactSheetController::phoneLabels())
        m_label->addItem(tr_(label));
    // The group makes the two choices exclusive, so checking one unchecks the other.
    auto *choices = new QButtonGroup(this);
    choices->addButton(m_new);
    choices->addButton(m_existing);
    m_search->setPlaceholderText(tr_(QStringLiteral("contactSheetSearch")));

    auto *layout = new QVBoxLayout(this);
    auto *numberForm = new QFormLayout;
    numberForm->addRow(tr_(QStringLiteral("contactSheetNumber")), m_phone);
    numberForm->addRow(tr_(QStringLiteral("contactSheetLabel")), m_label);
    layout->addLayout(numberForm);
    layout->addWidget(m_new);
    auto *nameForm = new QFormLayout;
    nameForm->addRow(tr_(QStringLiteral("contactSheetLastName")), m_lastName);
    nameForm->addRow(tr_(QStringLiteral("contactSheetFirstName")), m_firstName);
    nameForm->addRow(tr_(QStringLiteral("contactSheetCompany")), m_company);
    nameForm->addRow(QString(), m_isCompany);
    layout->addLayout(nameForm);
    layout->addWidget(m_existing);
    layout->addWidget(m_search);
    layout->addWidget(m_results);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);

    // Fires on both check and uncheck of m_new; checking m_existing unchecks m_new through the
    // group, so this one handler serves both radio buttons.
    connect(m_new, &QRadioButton::toggled, this, [this](bool on) {
        m_controller.setNewContact(on);
        showModes();
    });
    // store() runs first, so a last name the user typed reaches the controller before
    // setIsCompany() compares it with the caller's name; both fields are reloaded afterwards
    // because the controller may have moved the name between them.
    connect(m_isCompany, &QCheckBox::toggled, this, [this](bool on) {
        store();
        m_controller.setIsCompany(on);
        m_lastName->setText(m_controller.lastName());
        m_company->setText(m_controller.company());
    });
    // Each keystroke runs a new search and rebuilds the list, which also drops any selection.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_controller.search(text);
        showResults();
    });
    connect(m_results, &QListWidget::currentRowChanged, this, [this](int row) { m_controller.setSelectedRow(row); });
    // The fields are stored before the signal, so the receiver saves what is on screen.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        store();
        emit saveRequested();
    });
    // Cancel goes through reject(), which here only emits cancelRequested and leaves the sheet
    // open.
    connect(buttons, &QDialogButtonBox::rejected, this, &AddContactSheet::reject);
    resize(340, 420);
}

AddContactSheet::~AddContactSheet() = default;

void AddContactSheet::load()
{
    // Blocked so that filling the widgets writes nothing back: otherwise setChecked would call
    // setIsCompany (moving names) or setNewContact, and clear() would start an empty search.
    const QSignalBlocker blockCompany(m_isCompany);
    const QSignalBlocker blockSearch(m_search);
    const QSignalBlocker blockNew(m_new);
    m_phone->setText(m_controller.phoneNumber());
    m_lastName->setText(m_controller.lastName());
    m_firstName->setText(m_controller.firstName());
    m_company->setText(m_controller.company());
    m_isCompany->setChecked(m_controller.isCompany());
    m_label->setCurrentIndex(m_controller.labelIndex());
    m_new->setChecked(m_controller.isNewContact());
    m_existing->setChecked(!m_controller.isNewContact());
    m_search->clear();
    showResults();
    showModes();
}

void AddContactSheet::reject()
{
    emit cancelRequested();
}

// Only the typed fields and the label are copied; the company box, the mode and the selection
// reach the controller as they change.
void AddContactSheet::store()
{
    m_controller.setPhoneNumber(m_phone->text());
    m_controller.setLastName(m_lastName->text());
    m_controller.setFirstName(m_firstName->text());
    m_controller.setCompany(m_company->text());
    m_controller.setLabelIndex(m_label->currentIndex());
}

void AddContactSheet::showModes()
{
    const bool newPerson = m_controller.isNewContact();
    for (QWidget *field : { static_cast<QWidget *>(m_lastName), static_cast<QWidget *>(m_firstName),
             static_cast<QWidget *>(m_company), static_cast<QWidget *>(m_isCompany) })
        field->setEnabled(newPerson);
    m_search->setEnabled(!newPerson);
    m_results->setEnabled(!newPerson);
}

void AddContactSheet::showResults()
{
    // Blocked so clearing and refilling report no row changes; setCurrentRow(-1) then shows no
    // selection without telling the controller.
    const QSignalBlocker block(m_results);
    m_results->clear();
    // Names are items' plain text; list items never render markup.
    for (const NameSearchEntry &entry : m_controller.results())
        m_results->addItem(entry.displayName);
    m_results->setCurrentRow(-1);
}

} // namespace quorvel
