#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace quorvel {

// An HTML text for paper. The text is laid out by a text document (no scripts, nothing fetched).
struct HtmlPrintJob
{
    enum class Layout {
        // On a page of the printable size in points, at the printer's normal resolution.
        Points,
        // On the printer itself at its high resolution, without the document's own margin.
        PrinterPixels,
    };

    QString html;
    qreal marginPoints = 0;
    Layout layout = Layout::Points;
};

// The print plugin: Qt Print Support, loaded when something is first printed.
class PrintPlugin
{
public:
    virtual ~PrintPlugin() = default;
    // The print dialog, modal to parent; the job is printed when the user confirms it.
    virtual void printWithDialog(const HtmlPrintJob &job, QWidget *parent) = 0;
    // The job into a PDF file; false when the file could not be written.
    virtual bool printToPdf(const HtmlPrintJob &job, const QString &path) = 0;
};

} // namespace quorvel

#define QuorvelPrintPlugin_iid "org.quorvel.Quorvel.PrintPlugin/1"
Q_DECLARE_INTERFACE(quorvel::PrintPlugin, QuorvelPrintPlugin_iid)
