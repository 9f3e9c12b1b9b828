/*
 * Builds a window-modal dialog that asks the user to accept missing dialling values before saving.
 * The check box, the Save button and the dialog's closing all run through the controller. The box
 * sends its state to the controller and is set back from the controller's warningStateChanged.
 * Save and Cancel call the controller, and the dialog hides when the controller reports the panel
 * closed.
 */
#include "MissingValuesPanel.h"

#include "LocalizedStrings.h"
#include "QVPreferencesController.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quorvel {

MissingValuesPanel::MissingValuesPanel(QVPreferencesController &controller, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_text(new QLabel(this))
    , m_accept(new QCheckBox(tr_(QStringLiteral("pref_acceptMissing")), this))
{
    setWindowTitle(QStringLiteral("Quorvel"));
    setWindowModality(Qt::WindowModal);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(tr_(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    m_save = buttons->addButton(tr_(QStringLiteral("pref_acceptAndSave")), QDialogButtonBox::AcceptRole);
    auto *heading = new QLabel(tr_(QStringLiteral("MissingValue")), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    setMinimumWidth(340);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_text);
    layout->addSpacing(6);
    layout->addWidget(m_accept);
    layout->addWidget(buttons);

    connect(m_accept, &QCheckBox::toggled, &controller, &QVPreferencesController::toogleWarningState);
    // Signals are blocked while the box is set, so the controller's own state is not sent back to
    // it as a new toggle.
    connect(&controller, &QVPreferencesController::warningStateChanged, this, [this](bool accepted) {
        const QSignalBlocker block(m_accept);
        m_accept->setChecked(accepted);
        m_save->setEnabled(accepted);
    });
    // Accepting goes to the controller, not to QDialog::accept. The dialog closes only when the
    // controller emits warningPanelClosed.
    connect(buttons, &QDialogButtonBox::accepted, &controller, &QVPreferencesController::acceptWarningAndSave);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Cancel and the Escape key both end here through rejected.
    connect(this, &QDialog::rejected, &controller, &QVPreferencesController::cancelWarning);
    connect(&controller, &QVPreferencesController::warningPanelClosed, this, &QDialog::hide);
}

void MissingValuesPanel::openWithText(const QString &text)
{
    m_text->setText(text);
    // Taken from the controller at each opening, so the button matches an acceptance kept from
    // earlier.
    m_save->setEnabled(m_controller.warningAccepted());
    QDialog::open();
}

} // namespace quorvel
