#pragma once

#include "PrintPlugin.h"

namespace quorvel::HtmlPrinting {

// The print dialog for the job, modal to parent, through the print plugin; without the plugin a
// message box says why nothing can be printed.
void printWithDialog(const HtmlPrintJob &job, QWidget *parent);
// The job into a PDF file; false when it could not be written or the plugin is missing (error
// then says why).
bool printToPdf(const HtmlPrintJob &job, const QString &path, QString *error = nullptr);

} // namespace quorvel::HtmlPrinting
