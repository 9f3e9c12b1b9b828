#pragma once

#include <functional>

class QPrinter;

namespace quorvel::PrintedFiles {

// Prints with draw. When the printer writes a PDF file, the pages go to a temporary file beside
// it, which replaces the file only once the last page is written: a printout cut short leaves
// the earlier file whole (or none). False when no complete file could be made.
bool print(QPrinter &printer, const std::function<void(QPrinter &)> &draw);

} // namespace quorvel::PrintedFiles
