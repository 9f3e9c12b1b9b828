#pragma once

#include <QString>

class QPrinter;

namespace quorvel {

class QVCallinglistDataSource;

namespace CallerlistPrinting {

// The shown list as an HTML table: the column titles, day rows and calls, every text escaped.
QString listHtml(const QVCallinglistDataSource &source);
// Prints the shown list fitted to the page width, with margins of 50 points.
void printCallinglist(const QVCallinglistDataSource &source, QPrinter &printer);

} // namespace CallerlistPrinting

} // namespace quorvel
