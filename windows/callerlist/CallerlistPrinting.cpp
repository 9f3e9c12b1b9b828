/*
 * Turns the shown call list into an HTML table and prints it through HtmlPrinting, either on the
 * printer the dialog chooses or into a PDF file. listHtml walks the data source's rows in list
 * order, so the printout follows the rows as the list shows them.
 */
#include "CallerlistPrinting.h"

#include "CallListColumns.h"
#include "CallListModel.h"
#include "HtmlPrinting.h"
#include "QVCallinglistDataSource.h"

namespace quorvel::CallerlistPrinting {

QString listHtml(const QVCallinglistDataSource &source)
{
    using namespace CallListColumns;
    const CallListModel *model = source.callListModel();
    // A size at which the seven columns fit across a page.
    QString html = QStringLiteral("<html><body style=\"font-size: 7.5pt\"><table width=\"100%\" cellspacing=\"0\" "
                                  "cellpadding=\"2\" border=\"0\"><tr>");
    // The titles come from the model's header, one per column from Date up to Count.
    for (int column = Date; column < Count; ++column) {
        html += QStringLiteral("<th align=\"left\">")
            + model->headerData(column, Qt::Horizontal).toString().toHtmlEscaped() + QStringLiteral("</th>");
    }
    html += QStringLiteral("</tr>");
    const int rows = source.listRowCount();
    for (int row = 0; row < rows; ++row) {
        if (source.isGroupRow(row)) {
            // The paging row is a group row too, but it is left out of the printout.
            if (source.isPagingRow(row))
                continue;
            // A day header: its date in the first cell, its name text in bold across the next
            // five.
            html += QStringLiteral("<tr bgcolor=\"#e6e9ef\"><td><b>")
                + source.listText(row, Date).toHtmlEscaped() + QStringLiteral("</b></td><td colspan=\"5\"><b>")
                + source.listText(row, Name).toHtmlEscaped() + QStringLiteral("</b></td></tr>");
            continue;
        }
        html += QStringLiteral("<tr>");
        // A date keeps its time beside it; the printer breaks other texts between words only.
        for (int column = Date; column < Count; ++column) {
            // Durations are kept on one line as well.
            const bool whole = column == Date || column == Duration;
            html += (whole ? QStringLiteral("<td style=\"white-space: nowrap\">") : QStringLiteral("<td>"))
                + source.listText(row, column).toHtmlEscaped() + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");
    return html;
}

namespace {

// Both print paths use this same job, so paper and PDF match; 50 is the page margin in points.
HtmlPrintJob job(const QVCallinglistDataSource &source)
{
    // Laid out for the printable width, so the table fits the page across.
    return {listHtml(source), 50, HtmlPrintJob::Layout::Points};
}

} // namespace

void printCallinglist(const QVCallinglistDataSource &source, QWidget *parent)
{
    HtmlPrinting::printWithDialog(job(source), parent);
}

// The result and the error text are HtmlPrinting's own.
bool printCallinglistToPdf(const QVCallinglistDataSource &source, const QString &path, QString *error)
{
    return HtmlPrinting::printToPdf(job(source), path, error);
}

} // namespace quorvel::CallerlistPrinting
