/*
 * Routes HTML printing through the print plugin, which is loaded on demand; when loading fails,
 * the dialog path shows the loader's error in a warning box and the PDF path returns false.
 */
#include "HtmlPrinting.h"

#include "Plugins.h"

#include <QMessageBox>
#include <QWidget>

namespace quorvel::HtmlPrinting {

void printWithDialog(const HtmlPrintJob &job, QWidget *parent)
{
    QString error;
    if (PrintPlugin *plugin = Plugins::load<PrintPlugin>(QStringLiteral("print"), &error))
        plugin->printWithDialog(job, parent);
    else
        QMessageBox::warning(parent, parent ? parent->window()->windowTitle() : QString(), error);
}

bool printToPdf(const HtmlPrintJob &job, const QString &path, QString *error)
{
    PrintPlugin *plugin = Plugins::load<PrintPlugin>(QStringLiteral("print"), error);
    // A null plugin short-circuits here, so error then holds only the loader's message.
    return plugin && plugin->printToPdf(job, path);
}

} // namespace quorvel::HtmlPrinting
