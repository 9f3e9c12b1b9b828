#pragma once

#include "StorageDownload.h"

namespace quorvel {

// Fetches one received fax to ".fax.pdf" in the application's folder; the delegate then gets
// pdfReceived with that path.
class KWGetPDF final : public StorageDownload
{
public:
    ~KWGetPDF() override;

    // The fax's remote path, the entry's "PATH".
    void downloadPDFFilePath(const QString &remotePath);

    static QString pdfPath(); // ".fax.pdf"

protected:
    void downloadFileFinished(const QString &localPath) override;
    QMutex &transferLock() override;
};

} // namespace quorvel
