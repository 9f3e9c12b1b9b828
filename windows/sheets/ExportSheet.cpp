/*
 * Builds the export dialog and keeps it in step with its controller. User edits go from each
 * widget straight into the controller through signals. Every changed signal from the controller
 * repaints all the widgets in showController, with signal blockers where a widget would otherwise
 * echo the repaint back. Opening clears the message and has the controller rebuild its state
 * before the dialog shows. The CSV button asks for a file and writes it through the controller,
 * and the folder and script buttons pass the chooser's answer, cancelled or not, on to the
 * controller.
 */
#include "ExportSheet.h"

#include "ExportSheetController.h"
#include "LocalizedStrings.h"
#include "SheetDialogs.h"
#include "TokenListWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Plain text stops a path or message that contains markup characters from being read as rich text,
// and word wrap lets long paths break over several lines.
QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

ExportSheet::ExportSheet(ExportSheetController &controller, QWidget *parent)
    : QDialog(parent), m_controller(controller),
      m_offered(new TokenListWidget(TokenListWidget::Role::Offering, this)),
      m_order(new TokenListWidget(TokenListWidget::Role::Ordering, this)), m_lists(new QComboBox(this)),
      m_delimiter(new QLineEdit(this)), m_enclosure(new QLineEdit(this)),
      m_iPhoneState(new QCheckBox(tr_(QStringLiteral("webapp_state")), this)), m_path(plainLabel(this)),
      m_script(plainLabel(this)), m_message(plainLabel(this))
{
    setWindowTitle(tr_(QStringLiteral("export_title")));
    setWindowModality(Qt::WindowModal);

    auto *csv = new QGroupBox(tr_(QStringLiteral("export_csv")), this);
    auto *csvLayout = new QVBoxLayout(csv);
    csvLayout->addWidget(new QLabel(tr_(QStringLiteral("export_fields")), csv));
    csvLayout->addWidget(m_offered);
    csvLayout->addWidget(new QLabel(tr_(QStringLiteral("export_order")), csv));
    csvLayout->addWidget(m_order);
    // What the file is for: a spreadsheet reads it; the import reads the router's own lists.
    auto *purpose = new QLabel(tr_(QStringLiteral("export_purpose")), csv);
    purpose->setWordWrap(true);
    // Index 0 puts the explanation above the field lists, even though it is made after them.
    csvLayout->insertWidget(0, purpose);
    auto *form = new QFormLayout;
    form->addRow(tr_(QStringLiteral("export_list")), m_lists);
    // Both fields hold short separators such as ";" and the quote mark, so they are kept narrow.
    m_delimiter->setMaximumWidth(60);
    m_enclosure->setMaximumWidth(60);
    form->addRow(tr_(QStringLiteral("export_delimiter")), m_delimiter);
    form->addRow(tr_(QStringLiteral("export_enclosure")), m_enclosure);
    csvLayout->addLayout(form);
    auto *exportButton = new QPushButton(tr_(QStringLiteral("export_button")), csv);
    auto *exportRow = new QHBoxLayout;
    exportRow->addWidget(m_message, 1);
    exportRow->addWidget(exportButton);
    csvLayout->addLayout(exportRow);

    auto *webApp = new QGroupBox(tr_(QStringLiteral("webapp_title")), this);
    auto *webLayout = new QFormLayout(webApp);
    webLayout->addRow(m_iPhoneState);
    auto *pathButton = new QPushButton(tr_(QStringLiteral("button_choose")), webApp);
    auto *scriptButton = new QPushButton(tr_(QStringLiteral("button_choose")), webApp);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(pathButton);
    auto *scriptRow = new QHBoxLayout;
    scriptRow->addWidget(m_script, 1);
    scriptRow->addWidget(scriptButton);
    webLayout->addRow(tr_(QStringLiteral("webapp_folder")), pathRow);
    webLayout->addRow(tr_(QStringLiteral("webapp_script")), scriptRow);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(tr_(QStringLiteral("button_close")), QDialogButtonBox::AcceptRole);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(csv);
    layout->addWidget(webApp);
    layout->addWidget(buttons);
    setMinimumWidth(560);

    // A reordered token list replaces the controller's order, and a token picked among the offered
    // ones is appended to the order list.
    connect(m_order, &TokenListWidget::tokensChanged, this, [this](const QStringList &t) { m_controller.setOrderTokens(t); });
    connect(m_offered, &TokenListWidget::tokenChosen, m_order, &TokenListWidget::appendToken);
    // The index goes to the controller as it is; showController blocks this signal while it
    // rebuilds the list.
    connect(m_lists, &QComboBox::currentIndexChanged, this, [this](int index) { m_controller.setListIndex(index); });
    // textEdited fires only on typing and not on setText, so repainting the fields never writes
    // back to the controller.
    connect(m_delimiter, &QLineEdit::textEdited, this, [this](const QString &t) { m_controller.setDelimiter(t); });
    connect(m_enclosure, &QLineEdit::textEdited, this, [this](const QString &t) { m_controller.setEnclosure(t); });
    // toggled also fires on setChecked, which is why showController blocks it.
    connect(m_iPhoneState, &QCheckBox::toggled, this, [this](bool on) { m_controller.setIPhoneState(on); });
    connect(exportButton, &QPushButton::clicked, this, &ExportSheet::exportCSVFile);
    connect(pathButton, &QPushButton::clicked, this, &ExportSheet::chooseExportPath);
    connect(scriptButton, &QPushButton::clicked, this, &ExportSheet::chooseExportScript);
    connect(close, &QPushButton::clicked, this, &ExportSheet::closeExport);
    // Every change signal from the controller repaints the whole sheet.
    connect(&m_controller, &ExportSheetController::changed, this, &ExportSheet::showController);
    // However the sheet ends (also by Escape), the web-app switch is stored.
    connect(this, &QDialog::finished, this, [this] { m_controller.closeExport(); });
}

void ExportSheet::showController()
{
    m_offered->setTokens(m_controller.offeredTokens());
    m_order->setTokens(m_controller.orderTokens());
    // Without the blocker, clear would emit index -1 and set the controller's list index to -1
    // before the list is refilled.
    const QSignalBlocker blockLists(m_lists);
    m_lists->clear();
    for (const QString &item : m_controller.listItems()) {
        // A "-" item becomes a separator, which still takes an index in the combo box, so the
        // combo indices match the controller's list. With four lists, "-" sits at 4 and the next
        // item at 5.
        if (item == QLatin1String("-"))
            m_lists->insertSeparator(m_lists->count());
        else
            m_lists->addItem(item);
    }
    m_lists->setCurrentIndex(m_controller.listIndex());
    m_delimiter->setText(m_controller.delimiter());
    m_enclosure->setText(m_controller.enclosure());
    // Blocked so that showing the stored state does not call setIPhoneState again.
    const QSignalBlocker blockState(m_iPhoneState);
    m_iPhoneState->setChecked(m_controller.iPhoneState());
    m_path->setText(m_controller.exportPathText());
    m_script->setText(m_controller.exportScriptText());
}

void ExportSheet::openExport()
{
    // The message of the last export is cleared. The controller's opening emits changed, which
    // fills the widgets before open shows the window-modal dialog without blocking.
    m_message->clear();
    m_controller.openExport();
    open();
}

void ExportSheet::exportCSVFile()
{
    // The suggested name is built from today's date and the chosen list. A cancelled chooser
    // returns nothing, and the message is left as it was.
    const std::optional<QString> path
        = SheetDialogs::chooseCallListToSave(this, m_controller.suggestedFileName(QDate::currentDate()));
    if (!path)
        return;
    const Result<void> written = m_controller.exportCSVFileToPath(*path);
    // On success the message is the localized done text followed by the path; on failure it is the
    // controller's error text.
    m_message->setText(written ? QStringLiteral("%1 %2").arg(tr_(QStringLiteral("export_done")), *path) : written.message());
}

void ExportSheet::chooseExportPath()
{
    // The chooser's result is passed on unchecked: a cancelled choice reaches the controller as
    // nothing, which makes it forget the folder.
    m_controller.chooseExportPath(SheetDialogs::chooseFolder(this));
}

void ExportSheet::chooseExportScript()
{
    // Here a cancelled choice reaches the controller as nothing and changes nothing there.
    m_controller.chooseExportScript(SheetDialogs::chooseScript(this));
}

void ExportSheet::closeExport()
{
    // Ending the dialog emits finished, which stores the web-app switch.
    accept();
}

} // namespace quorvel
