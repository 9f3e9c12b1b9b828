#include "KWGetPDF.h"

#include "RVApplicationHelper.h"
#include "LocalizedStrings.h"
#include "VoicemailFaxDelegate.h"
#include "Workspace.h"

#include <QDir>
#include <QFile>

namespace quorvel {

KWGetPDF::~KWGetPDF()
{
    // The transfer calls back into this object; it must end before the object does.
    waitForFinished();
}

QString KWGetPDF::pdfPath()
{
    return QDir(RVApplicationHelper::applicationSupportFolder()).filePath(QStringLiteral(".fax.pdf"));
}

void KWGetPDF::downloadPDFFilePath(const QString &remotePath)
{
    downloadFile(remotePath, pdfPath());
}

void KWGetPDF::downloadFileFinished(const QString &localPath)
{
    // What the router sends as a fax is opened by the desktop: a file that is no PDF (a script,
    // a page) is not kept to be opened.
    if (!Workspace::isDocumentOf(localPath, Workspace::pdfDocument())) {
        QFile::remove(localPath);
        const QString title = tr_(QStringLiteral("theFax"));
        const QString why = tr_(QStringLiteral("fileNotWhatItClaims")).arg(title, Workspace::pdfDocument().name);
        VoicemailFaxDelegate::deliver(delegate(), [title, why](VoicemailFaxDelegate &d) { d.fileRefused(title, why); });
        return;
    }
    VoicemailFaxDelegate::deliver(delegate(), [localPath](VoicemailFaxDelegate &d) { d.pdfReceived(localPath); });
}

QMutex &KWGetPDF::transferLock()
{
    static QMutex lock;
    return lock;
}

} // namespace quorvel
