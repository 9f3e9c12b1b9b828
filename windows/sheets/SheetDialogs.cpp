/*
 * Opens the sheet's file and folder choosers, each starting in the home folder and optionally
 * filtered by a predicate, and window-modal warning boxes. Each chooser gives the first chosen
 * path, or nothing when the dialog is cancelled.
 */
#include "SheetDialogs.h"

#include "FileChoiceFilter.h"
#include "LocalizedStrings.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace quorvel {

namespace {

// Returns nullopt both on cancel and on an accepted dialog with no selection.
std::optional<QString> run(QFileDialog &dialog, FileChoiceProxyModel::Predicate accepts)
{
    // The filter works on the dialog's own file list, which the platform's dialog does not offer.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (accepts)
        dialog.setProxyModel(new FileChoiceProxyModel(accepts, &dialog));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

bool isCallList(const QString &path)
{
    return FileChoiceFilter::isCallListFile(path);
}

} // namespace

std::optional<QString> SheetDialogs::chooseCallListToOpen(QWidget *parent)
{
    QFileDialog dialog(parent, tr_(QStringLiteral("import_title")), QDir::homePath());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return run(dialog, &isCallList);
}

std::optional<QString> SheetDialogs::chooseCallListToSave(QWidget *parent, const QString &suggestedName)
{
    QFileDialog dialog(parent, tr_(QStringLiteral("export_title")), QDir::homePath());
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    // The default suffix appends ".csv" to a typed name that has no suffix.
    dialog.setNameFilters({ tr_(QStringLiteral("export_csv_filter")) + QStringLiteral(" (*.csv)") });
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // An empty suggestion leaves the name field empty.
    if (!suggestedName.isEmpty())
        dialog.selectFile(suggestedName);
    return run(dialog, &isCallList);
}

std::optional<QString> SheetDialogs::chooseFolder(QWidget *parent)
{
    QFileDialog dialog(parent, tr_(QStringLiteral("webapp_folder")), QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // nullptr keeps the dialog's own file list unfiltered.
    return run(dialog, nullptr);
}

std::optional<QString> SheetDialogs::chooseScript(QWidget *parent)
{
    QFileDialog dialog(parent, tr_(QStringLiteral("webapp_script")), QDir::homePath());
    dialog.setFileMode(QFileDialog::ExistingFile);
    return run(dialog, &FileChoiceFilter::isScriptFile);
}

void SheetDialogs::showFailure(QWidget *window, const QString &title, const QString &message, const QString &name)
{
    // open() returns at once rather than blocking, and the box deletes itself when closed; plain
    // text keeps the message from being read as markup, and the object name lets the box be found
    // among the window's children.
    auto *box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, window);
    box->setObjectName(name);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace quorvel
