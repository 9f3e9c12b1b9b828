#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace quorvel {

// One FTP control connection, kept between operations: libcurl, in the storage plugin. The
// FTPClient in front of it checks names and paths and keeps the state.
class FTPTransport
{
public:
    enum class Operation { Connect, ChangeDir, Download, Upload, Delete, List };

    struct Request
    {
        Operation operation = Operation::Connect;
        QByteArray url;
        // The host as in the URL, for the certificate's name check.
        QByteArray host;
        QByteArray user;
        QByteArray password;
        bool explicitTLS = false;
        QByteArray pinnedCertificateSha256;
        const std::function<bool(const QByteArray &certificate)> *acceptCertificate = nullptr;
        long timeoutMs = 1;
        qint64 downloadLimit = 0;
        QByteArray *received = nullptr;
        const QByteArray *sent = nullptr;
        // Delete: the command sent ("DELE /path").
        QByteArray quoteCommand;
        // Set from any thread, it ends the operation under way at once.
        const std::atomic<bool> *cancelled = nullptr;
    };

    // failure is 0 on success, else an FTPFailureReason or libcurl's own code; text says why.
    struct Outcome
    {
        int failure = 0;
        QString text;
    };

    virtual ~FTPTransport() = default;
    virtual Outcome perform(const Request &request) = 0;
};

class StoragePlugin
{
public:
    virtual ~StoragePlugin() = default;
    virtual std::unique_ptr<FTPTransport> createTransport() = 0;
};

} // namespace quorvel

#define QuorvelStoragePlugin_iid "org.quorvel.Quorvel.StoragePlugin/1"
Q_DECLARE_INTERFACE(quorvel::StoragePlugin, QuorvelStoragePlugin_iid)
