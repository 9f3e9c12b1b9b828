/*
 * Builds the import dialog and shows the import controller's progress. The choose button asks for
 * a call-list file and hands it to the controller. The controller's signals then set the state
 * text and, while an import runs, show a busy bar and disable the button.
 */
#include "ImportSheet.h"

#include "ImportSheetController.h"
#include "LocalizedStrings.h"
#include "SheetDialogs.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

ImportSheet::ImportSheet(ImportSheetController &controller, QWidget *parent)
    : QDialog(parent), m_controller(controller), m_state(new QLabel(this)), m_progress(new QProgressBar(this)),
      m_choose(new QPushButton(tr_(QStringLiteral("button_choose_file")), this))
{
    setWindowTitle(tr_(QStringLiteral("import_title")));
    setWindowModality(Qt::WindowModal);
    auto *explain = new QLabel(tr_(QStringLiteral("import_explain")), this);
    explain->setWordWrap(true);
    m_state->setTextFormat(Qt::PlainText);
    m_state->setWordWrap(true);
    // Reserves room for two lines of state text.
    m_state->setMinimumHeight(m_state->fontMetrics().height() * 2);
    // A range of 0 to 0 turns the bar into an indeterminate busy indicator.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(120);
    m_progress->setVisible(false);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_choose, QDialogButtonBox::ActionRole);
    // Close ends the dialog through reject.
    QPushButton *close = buttons->addButton(tr_(QStringLiteral("button_close")), QDialogButtonBox::RejectRole);
    auto *stateRow = new QHBoxLayout;
    stateRow->addWidget(m_state, 1);
    stateRow->addWidget(m_progress);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explain);
    layout->addLayout(stateRow);
    layout->addWidget(buttons);
    setMinimumWidth(460);

    connect(m_choose, &QPushButton::clicked, this, &ImportSheet::startImport);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_controller, &ImportSheetController::importStateChanged, this, [this](const QString &text) {
        m_state->setText(text);
        // A refusal says why over a few lines: the sheet grows to show them whole.
        QWidget::layout()->activate();
        const int needed = QWidget::layout()->hasHeightForWidth() ? QWidget::layout()->totalHeightForWidth(width())
                                                                 : sizeHint().height();
        // The dialog only grows and never shrinks, so a shorter state after a long one leaves the
        // size as it was.
        if (needed > height())
            resize(width(), needed);
    });
    connect(&m_controller, &ImportSheetController::importingChanged, this, [this](bool running) {
        m_progress->setVisible(running);
        // Disabled while an import runs, so a second import cannot be started over the first.
        m_choose->setEnabled(!running);
    });
}

void ImportSheet::openImport()
{
    m_controller.openImport();
    open();
}

void ImportSheet::startImport()
{
    // A cancelled chooser starts nothing.
    if (const std::optional<QString> path = SheetDialogs::chooseCallListToOpen(this))
        m_controller.startImport(*path);
}

} // namespace quorvel
