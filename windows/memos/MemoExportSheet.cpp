/*
 * A sheet where the user picks and orders the CSV fields of the memo list and writes the file.
 * Choosing a token in the offering row appends it to the ordering row, and openExport refills both
 * rows before showing the sheet. Save asks for a path and passes the ordering row's tokens, the
 * delimiter and the enclosure to the data source, which writes the file. The outcome is shown in
 * the message label.
 */
#include "MemoExportSheet.h"

#include "LocalizedStrings.h"
#include "MemoExport.h"
#include "QVMemoDataSource.h"
#include "SheetDialogs.h"
#include "TokenListWidget.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

MemoExportSheet::MemoExportSheet(QVMemoDataSource &source, QWidget *parent)
    : QDialog(parent, Qt::Sheet)
    , m_source(source)
    , m_offered(new TokenListWidget(TokenListWidget::Role::Offering, this))
    , m_order(new TokenListWidget(TokenListWidget::Role::Ordering, this))
    , m_delimiter(new QLineEdit(QStringLiteral(";"), this))
    , m_enclosure(new QLineEdit(QStringLiteral("\""), this))
    , m_message(new QLabel(this))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr_(QStringLiteral("saveList")));
    // The label uses plain text, so an error message that contains a path is never read as markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr_(QStringLiteral("export_fields")), this));
    layout->addWidget(m_offered);
    layout->addWidget(new QLabel(tr_(QStringLiteral("export_order")), this));
    layout->addWidget(m_order);
    auto *form = new QFormLayout;
    form->addRow(tr_(QStringLiteral("export_delimiter")), m_delimiter);
    form->addRow(tr_(QStringLiteral("export_enclosure")), m_enclosure);
    layout->addLayout(form);
    layout->addWidget(m_message);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *save = buttons->addButton(tr_(QStringLiteral("save")), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    // Save is wired to the button's clicked signal and the box's accepted signal is left
    // unconnected, so the sheet stays open after writing; only Close rejects it.
    connect(save, &QPushButton::clicked, this, &MemoExportSheet::exportCSVFile);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_offered, &TokenListWidget::tokenChosen, m_order, &TokenListWidget::appendToken);
    resize(480, 300);
}

void MemoExportSheet::openExport()
{
    const QStringList tokens = MemoExport::exportTokens();
    m_offered->setTokens(tokens);
    m_order->setTokens(tokens);
    m_message->clear();
    // open() returns at once. Because the sheet is window-modal, the memo window stays blocked
    // while the user works here.
    open();
}

void MemoExportSheet::exportCSVFile()
{
    // A cancelled file chooser returns no path: nothing is written and the previous message stays.
    if (const std::optional<QString> path = SheetDialogs::chooseCallListToSave(this))
        exportCSVFileToPath(*path);
}

void MemoExportSheet::exportCSVFileToPath(const QString &path)
{
    const Result<void> written
        = m_source.exportCSVFileToPath(path, m_order->tokens(), m_delimiter->text(), m_enclosure->text());
    // Success clears the message; failure shows the data source's error text.
    m_message->setText(written ? QString() : written.error().message);
}

} // namespace quorvel
