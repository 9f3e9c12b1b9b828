#include "KWGetPDF.h"

#include "RVApplicationHelper.h"
#include "VoicemailFaxDelegate.h"

#include <QDir>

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
    VoicemailFaxDelegate::deliver(delegate(), [localPath](VoicemailFaxDelegate &d) { d.pdfReceived(localPath); });
}

QMutex &KWGetPDF::transferLock()
{
    static QMutex lock;
    return lock;
}

} // namespace quorvel
