/*
 * Keeps bound line edits and the controller's field texts in step. Typing sends the text to the
 * controller and redraws the field. The controller's fieldChanged and locationLoaded signals
 * redraw the fields bound to it. Redrawing sets the controller's text and marks an invalid field
 * in red with a tooltip. A static helper replaces string keys in a widget tree with localized
 * text.
 */
#include "PaneFields.h"

#include "LocalizedStrings.h"
#include "PaletteTones.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace quorvel {

namespace {

bool isKey(const QString &text)
{
    // A text counts as a string key only when it starts with "pref_".
    return text.startsWith(QLatin1String("pref_"));
}

} // namespace

PaneFields::PaneFields(QVPreferencesController &controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
{
    connect(&m_controller, &QVPreferencesController::locationLoaded, this, &PaneFields::refresh);
    // Several edits may be bound to one field; each of them is redrawn.
    connect(&m_controller, &QVPreferencesController::fieldChanged, this, [this](QVPreferencesController::Field field) {
        for (const auto &[edit, bound] : std::as_const(m_fields)) {
            if (bound == field)
                show(edit, field);
        }
    });
}

void PaneFields::bind(QLineEdit *edit, QVPreferencesController::Field field)
{
    m_fields.append({ edit, field });
    // textEdited fires only for typing, not for setText, so the redraw in show does not loop back
    // here.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, field](const QString &text) {
        m_controller.setFieldText(field, text);
        show(edit, field);
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, field] { m_controller.finishEditing(field); });
    // The mark of a wrong field is drawn in the palette's tones: taken anew when it switches.
    PaletteTones::followPalette(edit, [this, edit, field] { show(edit, field); });
}

void PaneFields::refresh()
{
    // With no location being edited, every bound field is disabled but still shows its text.
    const bool editable = m_controller.editPreferences() != nullptr;
    for (const auto &[edit, field] : std::as_const(m_fields)) {
        edit->setEnabled(editable);
        show(edit, field);
    }
}

void PaneFields::show(QLineEdit *edit, QVPreferencesController::Field field)
{
    const QString text = m_controller.fieldText(field);
    // Set only when the text differs, so a field that already matches keeps its cursor while the
    // user types.
    if (edit->text() != text)
        edit->setText(text);
    const bool valid = m_controller.isFieldValid(field);
    // Red, as light or deep as it must be to read on the field's paper.
    const QString red = PaletteTones::separateFrom(QColor(0xd0, 0x02, 0x1b), edit->palette().color(QPalette::Base)).name();
    // A valid field gets an empty style sheet, which removes an earlier red border and text
    // colour.
    edit->setStyleSheet(
        valid ? QString() : QStringLiteral("QLineEdit { border: 1px solid %1; color: %1; }").arg(red));
    edit->setToolTip(valid ? QString() : tr_(QStringLiteral("pref_invalidAddress")));
}

void PaneFields::localizeTexts(QWidget *root)
{
    // Scans all descendants of the root; any text without the key prefix is left as it is.
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (isKey(label->text()))
            label->setText(tr_(label->text()));
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (isKey(button->text()))
            button->setText(tr_(button->text()));
    }
    for (QGroupBox *box : root->findChildren<QGroupBox *>()) {
        if (isKey(box->title()))
            box->setTitle(tr_(box->title()));
    }
    for (QTabWidget *tabs : root->findChildren<QTabWidget *>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (isKey(tabs->tabText(i)))
                tabs->setTabText(i, tr_(tabs->tabText(i)));
        }
    }
}

} // namespace quorvel
