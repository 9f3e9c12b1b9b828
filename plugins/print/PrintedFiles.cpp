#include "PrintedFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPrinter>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::PrintedFiles {

Q_LOGGING_CATEGORY(lcPrintedFiles, "quorvel.print")

namespace {

// The process's umask, read without changing it (umask() would, for a moment, for every thread).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            bool ok = false;
            const uint mask = line.startsWith("Umask:") ? line.mid(6).trimmed().toUInt(&ok, 8) : 0;
            if (ok)
                return static_cast<mode_t>(mask);
        }
    }
    return 022;
}

// An empty file beside target ("<target>.XXXXXX") with the permissions a new file gets; empty
// when none could be made.
QString createBeside(const QString &target)
{
    QByteArray name = QFile::encodeName(target) + ".XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        qCWarning(lcPrintedFiles).noquote() << "no temporary file beside" << target << std::strerror(errno);
        return QString();
    }
    // mkstemp makes it for the owner alone; a printout gets what any new file gets.
    ::fchmod(fd, 0666 & ~currentUmask());
    ::close(fd);
    return QFile::decodeName(name);
}

} // namespace

bool print(QPrinter &printer, const std::function<void(QPrinter &)> &draw)
{
    const QString target = printer.outputFileName();
    if (printer.outputFormat() != QPrinter::PdfFormat || target.isEmpty()) {
        draw(printer);
        return printer.printerState() != QPrinter::Error;
    }
    const QString temporary = createBeside(target);
    if (temporary.isEmpty())
        return false;
    // A name without the ".pdf" suffix keeps the printer's format as it is.
    printer.setOutputFileName(temporary);
    draw(printer);
    const bool failed = printer.printerState() == QPrinter::Error || QFileInfo(temporary).size() == 0;
    printer.setOutputFileName(target);
    // rename() replaces the earlier file in one step.
    if (failed
        || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        qCWarning(lcPrintedFiles).noquote() << "cannot write" << target << (failed ? "" : std::strerror(errno));
        QFile::remove(temporary);
        return false;
    }
    return true;
}

} // namespace quorvel::PrintedFiles
