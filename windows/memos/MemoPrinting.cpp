#include "MemoPrinting.h"

#include "PrintedFiles.h"

#include <QAbstractTextDocumentLayout>
#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <QTextDocument>

namespace quorvel::MemoPrinting {

void printHTML(const QString &html, QPrinter &printer)
{
    printer.setPageMargins(QMarginsF(marginPoints, marginPoints, marginPoints, marginPoints), QPageLayout::Point);
    QTextDocument document;
    // Laid out for the printer, one page as wide as the printable width: the text is fitted
    // to the width and broken into pages of the printable height.
    document.documentLayout()->setPaintDevice(&printer);
    document.setDocumentMargin(0);
    document.setHtml(html);
    document.setPageSize(printer.pageLayout().paintRectPixels(printer.resolution()).size());
    document.print(&printer);
}

bool printHTMLToPdf(const QString &html, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return PrintedFiles::print(printer, [&html](QPrinter &pages) { printHTML(html, pages); });
}

} // namespace quorvel::MemoPrinting
