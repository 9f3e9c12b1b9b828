/*
 * Hands URLs and outside documents to other programs. openURL and openDocument first look for an
 * opener installed by setURLOpener under s_mutex, reading it under the lock and calling it after
 * the lock is released. Without one, URLs go to xdg-open, and documents whose first bytes match
 * their kind's signature go to the default application that DesktopEntries names for the MIME
 * type.
 */
#include "Workspace.h"

#include "DesktopEntries.h"
#include "LocalizedStrings.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>

namespace quorvel::Workspace {

namespace {
Q_LOGGING_CATEGORY(lcWorkspace, "quorvel.workspace")

QMutex s_mutex;
Opener s_opener;
} // namespace

bool openURL(const QUrl &url)
{
    // Copied under the lock and called after it, so an opener may itself call setURLOpener without
    // deadlocking on the non-recursive mutex.
    Opener opener;
    {
        QMutexLocker lock(&s_mutex);
        opener = s_opener;
    }
    if (opener)
        return opener(url);
    return openWithDesktop(url);
}

bool openWithDesktop(const QUrl &url)
{
    // One argv entry, never a shell line.
    const bool started = QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
    // Only the scheme is logged, not the URL.
    if (!started)
        qCWarning(lcWorkspace) << "could not start xdg-open for" << url.scheme() << "URL";
    return started;
}

void setURLOpener(Opener opener)
{
    QMutexLocker lock(&s_mutex);
    s_opener = std::move(opener);
}

DocumentType pdfDocument()
{
    return { QStringLiteral("application/pdf"), QByteArrayLiteral("%PDF-"), QStringLiteral("PDF") };
}

bool isDocumentOf(const QString &path, const DocumentType &type)
{
    QFile file(path);
    // A link could point anywhere; the router's files are plain files of ours.
    if (QFileInfo(path).isSymLink() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    // A file shorter than the signature yields fewer bytes and so never matches.
    return file.read(type.signature.size()) == type.signature;
}

Result<void> openDocument(const QString &path, const DocumentType &type, const QString &what)
{
    if (!isDocumentOf(path, type)) {
        qCWarning(lcWorkspace).noquote() << path << "is no" << type.name << "document; not opened";
        return Result<void>::failure(1, tr_(QStringLiteral("fileNotWhatItClaims")).arg(what, type.name));
    }
    {
        // An opener put in place of the desktop's gets the checked file too.
        QMutexLocker lock(&s_mutex);
        if (const Opener opener = s_opener) {
            lock.unlock();
            // The opener gets a file URL of the absolute path; its failure returns code 2, the
            // same as when no application exists, while code 1 is kept for a file that fails the
            // check.
            if (opener(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())))
                return Result<void>::success();
            return Result<void>::failure(2, tr_(QStringLiteral("noApplicationForType")).arg(type.name));
        }
    }
    const QString desktopFile = DesktopEntries::desktopFilePath(DesktopEntries::defaultApplicationId(type.mimeType));
    const QString exec = desktopFile.isEmpty() ? QString()
        : DesktopEntries::readGroups(desktopFile).value(QStringLiteral("Desktop Entry")).value(QStringLiteral("Exec"));
    QStringList argv = DesktopEntries::commandLine(exec, QFileInfo(path).absoluteFilePath(), desktopFile);
    if (argv.isEmpty()) {
        qCWarning(lcWorkspace).noquote() << "no application opens" << type.mimeType;
        return Result<void>::failure(2, tr_(QStringLiteral("noApplicationForType")).arg(type.name));
    }
    // The first element is the program; the rest go to it as separate arguments, with no shell.
    const QString program = argv.takeFirst();
    if (!QProcess::startDetached(program, argv)) {
        qCWarning(lcWorkspace).noquote() << "could not start" << program;
        return Result<void>::failure(2, tr_(QStringLiteral("noApplicationForType")).arg(type.name));
    }
    return Result<void>::success();
}

} // namespace quorvel::Workspace
