#pragma once

#include "AlertParams.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

namespace quorvel {

class VoicemailFaxDelegate;

// One file fetched from the router's storage on a thread of its own, with a connection of its
// own. Transfers of one kind run one after the other, since they share their local file names.
// The object must outlive its transfer; the destructor waits for it.
class StorageDownload
{
public:
    StorageDownload();
    virtual ~StorageDownload();
    StorageDownload(const StorageDownload &) = delete;
    StorageDownload &operator=(const StorageDownload &) = delete;

    VoicemailFaxDelegate *delegate() const { return m_delegate; }
    void setDelegate(VoicemailFaxDelegate *delegate) { m_delegate = delegate; }
    QString currentConnID() const { return m_currentConnID; }
    void setCurrentConnID(const QString &connID) { m_currentConnID = connID; }

    // Starts fetching the remote file into the local path on a new thread.
    void downloadFile(const QString &remotePath, const QString &localPath);
    // Waits for the transfer (and its conversion) to end; false when time ran out.
    bool waitForFinished(int timeoutMs = -1);
    // Ends the transfer under way as soon as it can (from any thread): it reports a failure then.
    void cancel();
    bool isCancelled() const { return m_cancelled->load(); }

protected:
    // Runs on the transfer thread once the file is stored locally.
    virtual void downloadFileFinished(const QString &localPath) = 0;
    // Runs on the transfer thread when the file could not be fetched or stored.
    virtual void downloadFileFailed(const AlertParams &alert);
    // Held for the whole transfer; one per kind of file.
    virtual QMutex &transferLock() = 0;

    static AlertParams failureAlert();

private:
    void threadDownloadFile(const QString &remotePath, const QString &localPath);

    VoicemailFaxDelegate *m_delegate = nullptr;
    QString m_currentConnID;
    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};

} // namespace quorvel
