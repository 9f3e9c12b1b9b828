#pragma once

#include "FTPTransport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// Why a connect failed. Other failures carry libcurl's own code, which stays below 200.
enum FTPFailureReason : int {
    FTPFailureNone = 0,
    FTPFailureTooLarge = 63, // libcurl's "file size exceeded": a download beyond Limits::storageDownloadBytes
    FTPFailureGreeting = 200, // nobody answered, or the server's greeting did not come
    FTPFailureTLS = 201, // the switch to TLS was refused, failed or timed out
    FTPFailureLogin = 301, // user name or password refused
};

struct FTPClientSettings
{
    // Host name or address, optionally followed by ":port" (IPv6 addresses in brackets).
    QString host;
    QString user;
    QString password;
    // Explicit TLS (AUTH TLS) on the control and data connections; never implicit TLS.
    bool explicitTLS = false;
    // SHA-256 of the router's certificate (DER) confirmed for the location. With TLS, the server
    // must present this certificate, or one that the system trusts for the host name.
    QByteArray pinnedCertificateSha256;
    // Asked for a certificate that is neither pinned nor trusted (DER bytes): true accepts it.
    // Without it such a certificate is refused.
    std::function<bool(const QByteArray &certificate)> acceptCertificate;
    // Set from any thread, it ends the operation under way (and every later one) at once.
    std::shared_ptr<const std::atomic<bool>> cancelled;
};

struct FTPListEntry
{
    QString name; // as listed, decoded as ISO-8859-1
    bool isDirectory = false;

    bool operator==(const FTPListEntry &) const = default;
};

// One FTP client per server connection, over libcurl (the storage plugin, loaded on first use):
// passive mode, explicit TLS when asked.
// Paths are absolute ("/FRITZ/voicebox"). Not thread-safe; the owner serialises its use.
class FTPClient
{
public:
    explicit FTPClient(FTPClientSettings settings);
    ~FTPClient();
    FTPClient(const FTPClient &) = delete;
    FTPClient &operator=(const FTPClient &) = delete;

    // Greeting, TLS and login. After a failure, failureReason() and errorText() say why.
    bool connect();
    bool isConnected() const { return m_connected; }
    // Ends the session (QUIT) and closes the connection.
    void disconnect();

    int failureReason() const { return m_failureReason; }
    // The last failure as text fit for a log line or an alert; never holds the password.
    QString errorText() const { return m_errorText; }
    QString hostName() const;

    // Makes path the current directory when the server can change into it.
    bool changeRemoteDir(const QString &absolutePath);
    QString currentRemoteDir() const { return m_currentDir; }

    // Operations on the current directory.
    std::optional<QByteArray> getFile(const QString &name);
    bool putFile(const QString &name, const QByteArray &data);
    bool deleteRemoteFile(const QString &name);
    // Entries matching a shell pattern ("*.*" lists everything); "." and ".." never appear.
    std::optional<QList<FTPListEntry>> listDirectory(const QString &pattern);

    // Parses a LIST answer (Unix "ls -l" or DOS style lines); exposed for tests.
    static QList<FTPListEntry> parseListing(const QByteArray &listing);
    static bool matchesPattern(const QString &name, const QString &pattern);

private:
    using Operation = FTPTransport::Operation;

    bool perform(Operation op, const QString &urlPath, QByteArray *received, const QByteArray *sent,
                 const QByteArray &quoteCommand = QByteArray());
    QByteArray urlFor(const QString &path) const;
    void setFailure(int code, const QString &text);

    FTPClientSettings m_settings;
    std::unique_ptr<FTPTransport> m_transport;
    bool m_connected = false;
    int m_failureReason = FTPFailureNone;
    QString m_errorText;
    QString m_currentDir = QStringLiteral("/");
};

} // namespace quorvel
