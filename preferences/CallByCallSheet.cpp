/*
 * Edits one call-by-call rule in a window-modal dialog that works on a draft held by
 * TelephonySettings. openDraft copies the settings' draft into the fields and opens the sheet, and
 * draft() lays the field values over the copy kept in m_shown. Save and Cancel go through accept
 * and reject, which pass the result to the settings. The settings can also close the sheet through
 * callByCallSheetClosed, which is ignored while the sheet is itself answering.
 */
#include "CallByCallSheet.h"

#include "LocalizedStrings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace quorvel {

CallByCallSheet::CallByCallSheet(TelephonySettings &settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_from(new QLineEdit(this))
    , m_to(new QLineEdit(this))
    , m_day(new QComboBox(this))
    , m_zone(new QComboBox(this))
    , m_prefix(new QLineEdit(this))
    , m_error(new QLabel(this))
{
    setObjectName(QStringLiteral("cbcPanel"));
    setWindowTitle(QStringLiteral("Call-by-Call"));
    setWindowModality(Qt::WindowModal);

    m_from->setObjectName(QStringLiteral("cbcFrom"));
    m_to->setObjectName(QStringLiteral("cbcTo"));
    m_day->setObjectName(QStringLiteral("cbcDay"));
    m_zone->setObjectName(QStringLiteral("cbcTyp"));
    m_prefix->setObjectName(QStringLiteral("cbcNumber"));
    // Hours are whole numbers; the prefix is dialled, so only the dial alphabet fits.
    auto *hours = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), this);
    m_from->setValidator(hours);
    m_to->setValidator(hours);
    m_prefix->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9*#+]*")), this));
    // The item index is the value minus one: day 1 is index 0 and zone 4 is index 3. openDraft and
    // draft() use dayItem and zoneItem as these indexes.
    for (int day = 1; day <= 3; ++day)
        m_day->addItem(TelephonySettings::dayText(day));
    for (int zone = 1; zone <= 4; ++zone)
        m_zone->addItem(TelephonySettings::zoneText(zone));
    m_error->setObjectName(QStringLiteral("cbcError"));
    m_error->setText(tr_(QStringLiteral("pref_cbcBadPrefix")));
    m_error->setWordWrap(true);
    m_error->hide();

    auto *form = new QFormLayout;
    form->addRow(tr_(QStringLiteral("pref_cbcFrom")), m_from);
    form->addRow(tr_(QStringLiteral("pref_cbcTo")), m_to);
    form->addRow(tr_(QStringLiteral("pref_cbcDay")), m_day);
    form->addRow(tr_(QStringLiteral("pref_cbcZone")), m_zone);
    form->addRow(tr_(QStringLiteral("pref_cbcPrefix")), m_prefix);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(tr_(QStringLiteral("pref_save")), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("cbcSave"));
    buttons->addButton(tr_(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cbcCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CallByCallSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CallByCallSheet::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_error);
    layout->addWidget(buttons);

    // QDialog::done is called directly, so the overridden reject, and cancelCallByCall with it, is
    // skipped. m_answering stops a signal sent during a save or cancel from closing the sheet in
    // place of the button's own path.
    connect(&settings, &TelephonySettings::callByCallSheetClosed, this, [this] {
        // Closed by the settings (another location shown) rather than by a button here.
        if (isVisible() && !m_answering)
            QDialog::done(QDialog::Rejected);
    });
}

void CallByCallSheet::openDraft()
{
    // m_shown keeps the draft as it was read, so draft() can fall back to it wherever a combo box
    // has no item chosen.
    m_shown = m_settings.callByCallDraft();
    m_from->setText(m_shown.from);
    m_to->setText(m_shown.to);
    // A day or zone outside the lists shows no item and stays as it is unless one is picked.
    m_day->setCurrentIndex(m_shown.dayItem >= 0 && m_shown.dayItem < m_day->count() ? m_shown.dayItem : -1);
    m_zone->setCurrentIndex(m_shown.zoneItem >= 0 && m_shown.zoneItem < m_zone->count() ? m_shown.zoneItem : -1);
    m_prefix->setText(m_shown.prefix);
    m_error->hide();
    // open() returns at once. Focus is set afterwards so that the first hour field takes typing as
    // soon as the sheet shows.
    open();
    m_from->setFocus();
}

TelephonySettings::CallByCallDraft CallByCallSheet::draft() const
{
    TelephonySettings::CallByCallDraft draft = m_shown;
    draft.from = m_from->text();
    draft.to = m_to->text();
    // Index -1 means nothing is chosen and keeps the stored value: a dayItem of 5 with three items
    // shows empty and comes back as 5.
    if (m_day->currentIndex() >= 0)
        draft.dayItem = m_day->currentIndex();
    if (m_zone->currentIndex() >= 0)
        draft.zoneItem = m_zone->currentIndex();
    draft.prefix = m_prefix->text();
    return draft;
}

void CallByCallSheet::accept()
{
    m_answering = true;
    const bool saved = m_settings.saveCallByCall(draft());
    m_answering = false;
    // A refused save leaves the sheet open with the prefix note shown; openDraft hides the note
    // again the next time the sheet opens.
    if (!saved) {
        m_error->show();
        return;
    }
    QDialog::accept();
}

void CallByCallSheet::reject()
{
    m_answering = true;
    m_settings.cancelCallByCall();
    m_answering = false;
    QDialog::reject();
}

} // namespace quorvel
