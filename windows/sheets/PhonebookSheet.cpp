/*
 * Shows and edits what PhonebookSheetController holds, and owns none of that state itself. User
 * edits go straight to the controller through signals that only user actions emit. The
 * controller's peopleChanged, changed, sendingChanged and messageChanged signals redraw the list,
 * the fields, the buttons and the message line. Signal blockers are used wherever a redraw would
 * otherwise echo a value back into the controller. Two send paths exist: one person with the
 * chosen numbers, or a whole group after the user confirms. Each path has its own busy bar, picked
 * by m_groupRunning.
 */
#include "PhonebookSheet.h"

#include "LocalizedStrings.h"
#include "PhonebookSheetController.h"
#include "TokenListWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Builds a busy bar for one send path. A range of 0 to 0 makes QProgressBar show an indeterminate
// busy indicator instead of a percentage. It stays hidden until showSending shows it while a send
// runs.
QProgressBar *spinner(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumWidth(80);
    bar->setVisible(false);
    return bar;
}

} // namespace

PhonebookSheet::PhonebookSheet(PhonebookSheetController &controller, QWidget *parent)
    : QDialog(parent), m_controller(controller), m_search(new QLineEdit(this)), m_people(new QListWidget(this)),
      m_name(new QLineEdit(this)), m_important(new QCheckBox(tr_(QStringLiteral("phonebook_important")), this)),
      m_home(new QComboBox(this)), m_mobile(new QComboBox(this)), m_work(new QComboBox(this)),
      m_main(new QButtonGroup(this)), m_quickDial(new QLineEdit(this)), m_vanity(new QLineEdit(this)),
      m_sendContact(new QPushButton(tr_(QStringLiteral("phonebook_send_contact")), this)),
      m_contactState(spinner(this)), m_groups(new QComboBox(this)),
      m_offeredTokens(new TokenListWidget(TokenListWidget::Role::Offering, this)),
      m_orderTokens(new TokenListWidget(TokenListWidget::Role::Ordering, this)),
      m_sendGroup(new QPushButton(tr_(QStringLiteral("phonebook_send_group")), this)), m_groupState(spinner(this)),
      m_message(new QLabel(this))
{
    setWindowTitle(tr_(QStringLiteral("phonebook_title")));
    setWindowModality(Qt::WindowModal);
    m_search->setPlaceholderText(tr_(QStringLiteral("phonebook_search")));
    m_search->setClearButtonEnabled(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);

    // One person.
    auto *contactBox = new QGroupBox(tr_(QStringLiteral("phonebook_contact")), this);
    auto *contactLayout = new QHBoxLayout(contactBox);
    auto *peopleColumn = new QVBoxLayout;
    peopleColumn->addWidget(m_search);
    peopleColumn->addWidget(m_people);
    m_people->setMinimumWidth(200);
    contactLayout->addLayout(peopleColumn);
    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(tr_(QStringLiteral("phonebook_name")), contactBox), 0, 0);
    fields->addWidget(m_name, 0, 1, 1, 2);
    fields->addWidget(m_important, 1, 1, 1, 2);
    fields->addWidget(new QLabel(tr_(QStringLiteral("phonebook_main")), contactBox), 2, 2);
    const char *labels[] = { "phonebook_home", "phonebook_mobile", "phonebook_work" };
    QComboBox *choices[] = { m_home, m_mobile, m_work };
    for (int i = 0; i < 3; ++i) {
        fields->addWidget(new QLabel(tr_(QString::fromLatin1(labels[i])), contactBox), 3 + i, 0);
        fields->addWidget(choices[i], 3 + i, 1);
        auto *main = new QRadioButton(contactBox);
        // The button ids 0, 1 and 2 follow the order home, mobile, work, and they are exactly what
        // setMainNumber receives. showFields checks the button whose id equals mainNumber().
        m_main->addButton(main, i);
        fields->addWidget(main, 3 + i, 2, Qt::AlignCenter);
    }
    fields->addWidget(new QLabel(tr_(QStringLiteral("phonebook_quickdial")), contactBox), 6, 0);
    fields->addWidget(m_quickDial, 6, 1);
    fields->addWidget(new QLabel(tr_(QStringLiteral("phonebook_vanity")), contactBox), 7, 0);
    fields->addWidget(m_vanity, 7, 1);
    auto *sendRow = new QHBoxLayout;
    sendRow->addStretch(1);
    sendRow->addWidget(m_contactState);
    sendRow->addWidget(m_sendContact);
    fields->addLayout(sendRow, 8, 0, 1, 3);
    // The empty row below the send row takes the spare height, so the fields stay packed at the
    // top.
    fields->setRowStretch(9, 1);
    contactLayout->addLayout(fields, 1);

    // A whole group.
    auto *groupBox = new QGroupBox(tr_(QStringLiteral("phonebook_group")), this);
    auto *groupLayout = new QFormLayout(groupBox);
    groupLayout->addRow(tr_(QStringLiteral("phonebook_group_label")), m_groups);
    groupLayout->addRow(tr_(QStringLiteral("phonebook_name_parts")), m_offeredTokens);
    groupLayout->addRow(tr_(QStringLiteral("phonebook_name_order")), m_orderTokens);
    auto *groupRow = new QHBoxLayout;
    groupRow->addStretch(1);
    groupRow->addWidget(m_groupState);
    groupRow->addWidget(m_sendGroup);
    groupLayout->addRow(groupRow);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(tr_(QStringLiteral("button_close")), QDialogButtonBox::AcceptRole);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_message, 1);
    bottom->addWidget(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(contactBox);
    layout->addWidget(groupBox);
    layout->addLayout(bottom);
    setMinimumWidth(640);

    // Close ends the sheet through accept. Escape goes through QDialog's reject. Neither sends
    // anything.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Every keystroke runs a new address-book search.
    connect(m_search, &QLineEdit::textChanged, &m_controller, &PhonebookSheetController::searchPeople);
    // The guard ignores the -1 that QListWidget reports when the list becomes empty or loses its
    // current row.
    connect(m_people, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            m_controller.choosePerson(row);
    });
    // textEdited fires only for user typing, so showFields can set the text without sending it
    // back to the controller.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &t) { m_controller.setName(t); });
    connect(m_important, &QCheckBox::toggled, this, [this](bool on) { m_controller.setImportant(on); });
    // activated fires only when the user picks an entry, so refilling the combos in showFields
    // does not change the controller's indices.
    connect(m_home, &QComboBox::activated, this, [this](int i) { m_controller.setHomeIndex(i); });
    connect(m_mobile, &QComboBox::activated, this, [this](int i) { m_controller.setMobileIndex(i); });
    connect(m_work, &QComboBox::activated, this, [this](int i) { m_controller.setWorkIndex(i); });
    connect(m_main, &QButtonGroup::idClicked, this, [this](int id) { m_controller.setMainNumber(id); });
    connect(m_quickDial, &QLineEdit::textEdited, this, [this](const QString &t) { m_controller.setQuickDial(t); });
    connect(m_vanity, &QLineEdit::textEdited, this, [this](const QString &t) { m_controller.setVanity(t); });
    connect(m_groups, &QComboBox::activated, this, [this](int i) { m_controller.setGroupIndex(i); });
    connect(m_orderTokens, &TokenListWidget::tokensChanged, this,
        [this](const QStringList &t) { m_controller.setOrderTokens(t); });
    // Choosing an offered name part appends it to the order list. The controller only learns the
    // new order from the order list's tokensChanged signal.
    connect(m_offeredTokens, &TokenListWidget::tokenChosen, m_orderTokens, &TokenListWidget::appendToken);
    // m_groupRunning is set before the export starts, so the sendingChanged that follows lights
    // the matching busy bar.
    connect(m_sendContact, &QPushButton::clicked, this, [this] {
        m_groupRunning = false;
        m_controller.exportContactToBox();
    });
    connect(m_sendGroup, &QPushButton::clicked, this, [this] {
        m_groupRunning = true;
        m_controller.exportGroupToBox();
    });
    // The upload replaces every entry on the router: the user says so first.
    m_controller.setConfirmReplace([this](int entries, const QString &group) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), tr_(QStringLiteral("phonebook_replace_question")),
            QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("replaceQuestion"));
        box.setTextFormat(Qt::PlainText);
        // The count is inserted only in the plural text. The group title then fills the next free
        // placeholder of whichever text was chosen. For example, 12 entries for the group "Family"
        // gives the plural text with 12 and then Family.
        box.setInformativeText((entries == 1 ? tr_(QStringLiteral("phonebook_replace_info_one"))
                                             : tr_(QStringLiteral("phonebook_replace_info")).arg(entries))
                                   .arg(group));
        QPushButton *replace
            = box.addButton(tr_(QStringLiteral("phonebook_send_group")), QMessageBox::DestructiveRole);
        QPushButton *cancel = box.addButton(tr_(QStringLiteral("Cancel")), QMessageBox::RejectRole);
        // Cancel is both the default and the Escape button, so Return or Escape keeps the router's
        // book. Only an explicit click on the replace button answers true.
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        box.exec();
        return box.clickedButton() == replace;
    });
    connect(&m_controller, &PhonebookSheetController::peopleChanged, this, &PhonebookSheet::showPeople);
    connect(&m_controller, &PhonebookSheetController::changed, this, &PhonebookSheet::showFields);
    connect(&m_controller, &PhonebookSheetController::sendingChanged, this, &PhonebookSheet::showSending);
    // Every message from the controller, including the empty one sent when a send starts, replaces
    // the label text directly.
    connect(&m_controller, &PhonebookSheetController::messageChanged, m_message, &QLabel::setText);
}

void PhonebookSheet::openPhonebook()
{
    // The controller resets itself and emits peopleChanged, changed and messageChanged first. By
    // the time this call returns, the list and fields already show the reset state.
    m_controller.openPhonebook();
    {
        // Without the blocker, clearing the search would run searchPeople(""). That would empty
        // the full people list the controller has just loaded.
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    m_offeredTokens->setTokens(m_controller.offeredTokens());
    m_orderTokens->setTokens(m_controller.orderTokens());
    {
        const QSignalBlocker block(m_groups);
        m_groups->clear();
        m_groups->addItems(m_controller.groupItems());
        // The group index comes from the controller, which starts at 0, the all-contacts item.
        m_groups->setCurrentIndex(m_controller.groupIndex());
    }
    // QDialog::open shows the sheet window-modal and returns at once. Results arrive later through
    // the controller's signals.
    open();
}

void PhonebookSheet::showPeople()
{
    // Blocking keeps the clear from reporting a row change. Row i of the list is entry i of
    // people(), which is the row choosePerson expects.
    const QSignalBlocker block(m_people);
    m_people->clear();
    for (const NameSearchEntry &person : m_controller.people())
        m_people->addItem(person.displayName);
}

void PhonebookSheet::showFields()
{
    // The name is set without a blocker, because only textEdited feeds it back and setText does
    // not emit that.
    m_name->setText(m_controller.name());
    {
        // toggled would fire on setChecked, so the blocker keeps a redraw from writing back to the
        // controller.
        const QSignalBlocker block(m_important);
        m_important->setChecked(m_controller.important());
    }
    const int indices[] = { m_controller.homeIndex(), m_controller.mobileIndex(), m_controller.workIndex() };
    QComboBox *choices[] = { m_home, m_mobile, m_work };
    // All three combos get the same number list; only the preselected index differs per kind. Item
    // 0 is the controller's "-" entry with no number.
    for (int i = 0; i < 3; ++i) {
        const QSignalBlocker block(choices[i]);
        choices[i]->clear();
        for (const auto &item : m_controller.numberItems())
            choices[i]->addItem(item.title);
        choices[i]->setCurrentIndex(indices[i]);
    }
    // A main number with no matching button id leaves the radio buttons as they were.
    if (QAbstractButton *main = m_main->button(m_controller.mainNumber()))
        main->setChecked(true);
    m_quickDial->setText(m_controller.quickDial());
    m_vanity->setText(m_controller.vanity());
    // Refreshes the send buttons, because choosing a person can change whether a contact may be
    // sent.
    showSending(m_controller.isSending());
}

void PhonebookSheet::showSending(bool running)
{
    m_sendContact->setEnabled(m_controller.canSendContact());
    m_sendGroup->setEnabled(m_controller.canSendGroup());
    // Only the bar of the path that started the send is shown. When running is false, both bars
    // are hidden.
    m_contactState->setVisible(running && !m_groupRunning);
    m_groupState->setVisible(running && m_groupRunning);
}

} // namespace quorvel
