/*
 * A window-modal sheet that shows the state of a CallerlistRowSheets controller. The number field
 * writes back into the controller, the button starts the search there, and the controller's
 * signals update the result, the status and the busy bar. load copies the controller's present
 * state into the widgets, and closing is left to the controller.
 */
#include "ReverseSearchSheet.h"

#include "CallerlistRowSheets.h"
#include "LocalizedStrings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace quorvel {

ReverseSearchSheet::ReverseSearchSheet(CallerlistRowSheets &sheets, QWidget *parent)
    : QDialog(parent, Qt::Sheet)
    , m_sheets(sheets)
    , m_number(new QLineEdit(this))
    , m_result(new QLineEdit(this))
    , m_status(new QLabel(this))
    , m_progress(new QProgressBar(this))
    , m_search(new QPushButton(tr_(QStringLiteral("reverseSearchStart")), this))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr_(QStringLiteral("reverseSearch")));
    // A line edit shows its text as it is; a name from the web stays plain text.
    m_result->setReadOnly(true);
    // A range of 0 to 0 turns the bar into a busy indicator with no progress value.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(10);
    m_progress->setVisible(false);
    auto *form = new QFormLayout(this);
    form->addRow(tr_(QStringLiteral("reverseSearchNumber")), m_number);
    form->addRow(QString(), m_search);
    form->addRow(tr_(QStringLiteral("reverseSearchResult")), m_result);
    // Plain text format keeps a status text from being read as markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setVisible(false);
    form->addRow(QString(), m_status);
    form->addRow(m_progress);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    form->addRow(buttons);
    // The search button is the default, so pressing Return in the number field starts a search.
    m_search->setDefault(true);

    // Each edit goes straight to the controller, so the search always uses the number on screen.
    connect(m_number, &QLineEdit::textChanged, this, [this](const QString &text) { m_sheets.setSearchPhoneNumber(text); });
    connect(m_search, &QPushButton::clicked, &m_sheets, &CallerlistRowSheets::startReverseSearch);
    connect(buttons, &QDialogButtonBox::rejected, this, &ReverseSearchSheet::reject);
    // Result, status and busy state follow the controller's signals while the sheet is open.
    connect(&m_sheets, &CallerlistRowSheets::reverseSearchResultChanged, m_result, &QLineEdit::setText);
    connect(&m_sheets, &CallerlistRowSheets::reverseSearchStatusChanged, this, &ReverseSearchSheet::showStatus);
    connect(&m_sheets, &CallerlistRowSheets::searchingChanged, m_progress, &QWidget::setVisible);
    resize(340, 160);
}

void ReverseSearchSheet::load()
{
    // The blocker keeps this programmatic setText from sending the same number back to the
    // controller as an edit.
    const QSignalBlocker block(m_number);
    m_number->setText(m_sheets.searchPhoneNumber());
    m_result->setText(m_sheets.reverseSearchResult());
    showStatus(m_sheets.reverseSearchStatus());
    m_progress->setVisible(m_sheets.isSearching());
    m_number->setFocus();
}

void ReverseSearchSheet::showStatus(const QString &text)
{
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
}

void ReverseSearchSheet::reject()
{
    // Does not call QDialog::reject, so the sheet closes only through the controller's
    // closeReverseSearch.
    m_sheets.closeReverseSearch();
}

} // namespace quorvel
