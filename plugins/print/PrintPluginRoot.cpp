// The print plugin: HTML texts on the printer or into a PDF file, loaded on first use.
#include "PrintPlugin.h"
#include "PrintedFiles.h"

#include <QAbstractTextDocumentLayout>
#include <QMarginsF>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTextOption>

namespace quorvel {

namespace {

void print(const HtmlPrintJob &job, QPrinter &printer)
{
    const qreal margin = job.marginPoints;
    printer.setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Point);
    QTextDocument document;
    // Lines break between words only: a table column is never narrower than its longest word,
    // so numbers and names are not cut inside.
    QTextOption wrapping = document.defaultTextOption();
    wrapping.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(wrapping);
    if (job.layout == HtmlPrintJob::Layout::PrinterPixels) {
        // One page as wide as the printable width: the text is fitted to the width and broken
        // into pages of the printable height.
        document.documentLayout()->setPaintDevice(&printer);
        document.setDocumentMargin(0);
        document.setHtml(job.html);
        document.setPageSize(printer.pageLayout().paintRectPixels(printer.resolution()).size());
    } else {
        document.setHtml(job.html);
        // Laid out for the printable width, so a table fits the page across.
        document.setPageSize(printer.pageLayout().paintRect(QPageLayout::Point).size());
    }
    document.print(&printer);
}

QPrinter::PrinterMode modeFor(const HtmlPrintJob &job)
{
    return job.layout == HtmlPrintJob::Layout::PrinterPixels ? QPrinter::HighResolution : QPrinter::ScreenResolution;
}

} // namespace

class PrintPluginRoot final : public QObject, public PrintPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuorvelPrintPlugin_iid)
    Q_INTERFACES(quorvel::PrintPlugin)

public:
    void printWithDialog(const HtmlPrintJob &job, QWidget *parent) override
    {
        QPrinter printer(modeFor(job));
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() == QDialog::Accepted)
            PrintedFiles::print(printer, [&job](QPrinter &pages) { print(job, pages); });
    }

    bool printToPdf(const HtmlPrintJob &job, const QString &path) override
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return PrintedFiles::print(printer, [&job](QPrinter &pages) { print(job, pages); });
    }
};

} // namespace quorvel

#include "PrintPluginRoot.moc"
