/*
 * Downloads one file from the router's storage on a worker thread and reports the outcome to the
 * delegate. downloadFile first waits for the previous thread, then gives the new one a fresh
 * cancel flag. That flag is also handed to the connection settings, so cancel reaches a transfer
 * already in progress.
 */
#include "StorageDownload.h"

#include "KWFTPConnection.h"
#include "LocalizedStrings.h"
#include "PrivateFiles.h"
#include "QVPreferencesManager.h"
#include "VoicemailFaxDelegate.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>

namespace quorvel {

Q_LOGGING_CATEGORY(lcStorageDownload, "quorvel.voicemail.download")

namespace {

// Keeps the connection's failure alert, which names the reason, for the transfer's report.
class AlertCatcher final : public FTPConnectionDelegate
{
public:
    // Only the last alert is kept.
    void ftpErrorReceived(const AlertParams &alert) override { caught = alert; }
    std::optional<AlertParams> caught;
};

} // namespace

StorageDownload::StorageDownload() = default;

StorageDownload::~StorageDownload()
{
    // Waiting here keeps the worker from using this object after it is destroyed.
    waitForFinished();
}

AlertParams StorageDownload::failureAlert()
{
    return AlertParams::make(QStringLiteral("Voicemail / Fax"), tr_(QStringLiteral("errorFTP_Download_Failed")));
}

void StorageDownload::downloadFile(const QString &remotePath, const QString &localPath)
{
    waitForFinished();
    // Each download gets its own flag; the thread keeps its own reference to it.
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    m_thread.reset(QThread::create([this, remotePath, localPath] { threadDownloadFile(remotePath, localPath); }));
    m_thread->start();
}

bool StorageDownload::waitForFinished(int timeoutMs)
{
    if (!m_thread)
        return true;
    // A negative timeout waits forever. The result is false when the thread is still running at
    // the deadline.
    return m_thread->wait(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs));
}

void StorageDownload::cancel()
{
    m_cancelled->store(true);
}

void StorageDownload::downloadFileFailed(const AlertParams &alert)
{
    VoicemailFaxDelegate::deliver(m_delegate, [alert](VoicemailFaxDelegate &d) { d.loadingVoicemailsFaxFailed(alert); });
}

void StorageDownload::threadDownloadFile(const QString &remotePath, const QString &localPath)
{
    // Held for the whole transfer, so transfers sharing this lock run one after another.
    QMutexLocker transfer(&transferLock());
    const auto location = QVPreferencesManager::sharedManager().currentPreferences();
    const std::shared_ptr<std::atomic<bool>> cancelled = m_cancelled;
    if (!location || cancelled->load()) {
        downloadFileFailed(failureAlert());
        return;
    }
    PrivateFiles::makePrivateFolder(QFileInfo(localPath).absolutePath());
    AlertCatcher catcher;
    KWFTPConnection connection;
    connection.setDelegate(&catcher);
    FTPClientSettings settings = KWFTPConnection::settingsForLocation(*location);
    settings.cancelled = cancelled;
    // A refused connect is not tried a second time by the download.
    const bool stored = connection.connectWithSettings(settings, location->remoteAccess(), m_currentConnID)
                        && connection.downloadFile(remotePath, localPath) && !cancelled->load();
    // Disconnects whatever the outcome, before reporting.
    connection.disconnect();
    // A cancel is reported with the generic alert, even when the connection caught a more specific
    // one.
    if (cancelled->load()) {
        qCInfo(lcStorageDownload).noquote() << "download of" << remotePath << "cancelled";
        downloadFileFailed(failureAlert());
        return;
    }
    if (stored)
        downloadFileFinished(localPath);
    else
        downloadFileFailed(catcher.caught.value_or(failureAlert()));
}

} // namespace quorvel
