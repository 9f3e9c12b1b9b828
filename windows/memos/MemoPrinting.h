#pragma once

#include <QString>

class QWidget;

namespace quorvel {

// The memo list on paper: an HTML text laid out by a text document (no scripts, nothing
// fetched), fitted to the page's width inside margins of 30 points.
namespace MemoPrinting {

inline constexpr qreal marginPoints = 30;

// Prints the text on the printer the print dialog (modal to parent) chooses.
void printHTML(const QString &html, QWidget *parent);
// The same into a PDF file; false (error says why) when the file could not be written.
bool printHTMLToPdf(const QString &html, const QString &path, QString *error = nullptr);

} // namespace MemoPrinting

} // namespace quorvel
