#pragma once

#include <QString>

class QPrinter;

namespace quorvel {

// The memo list on paper: an HTML text laid out by a text document (no scripts, nothing
// fetched), fitted to the page's width inside margins of 30 points.
namespace MemoPrinting {

inline constexpr qreal marginPoints = 30;

// Sets the margins on the printer and prints the text.
void printHTML(const QString &html, QPrinter &printer);
// The same into a PDF file; false when the file could not be written.
bool printHTMLToPdf(const QString &html, const QString &path);

} // namespace MemoPrinting

} // namespace quorvel
