#pragma once

#include <QString>

class QWidget;

namespace quorvel {

class QVCallinglistDataSource;

namespace CallerlistPrinting {

// The shown list as an HTML table: the column titles, day rows and calls, every text escaped.
QString listHtml(const QVCallinglistDataSource &source);
// Prints the shown list fitted to the page width, with margins of 50 points, on the printer the
// print dialog (modal to parent) chooses.
void printCallinglist(const QVCallinglistDataSource &source, QWidget *parent);
// The same into a PDF file; false (error says why) when it could not be written.
bool printCallinglistToPdf(const QVCallinglistDataSource &source, const QString &path, QString *error = nullptr);

} // namespace CallerlistPrinting

} // namespace quorvel
