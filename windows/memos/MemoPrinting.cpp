#include "MemoPrinting.h"

#include "HtmlPrinting.h"

namespace quorvel::MemoPrinting {

namespace {

HtmlPrintJob job(const QString &html)
{
    // Laid out on the printer, one page as wide as the printable width: the text is fitted to the
    // width and broken into pages of the printable height.
    return {html, marginPoints, HtmlPrintJob::Layout::PrinterPixels};
}

} // namespace

void printHTML(const QString &html, QWidget *parent)
{
    HtmlPrinting::printWithDialog(job(html), parent);
}

bool printHTMLToPdf(const QString &html, const QString &path, QString *error)
{
    return HtmlPrinting::printToPdf(job(html), path, error);
}

} // namespace quorvel::MemoPrinting
