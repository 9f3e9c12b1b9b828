#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace quorvel::testing {

// A real vsftpd on 127.0.0.1 and a free port, serving a fresh folder to a system user made
// for this server alone (tests run as root). With TLS it offers explicit TLS with its own
// certificate; plain FTP stays allowed unless tlsRequired, in which case a login and the data
// connections without TLS are refused.
class FtpServer
{
public:
    explicit FtpServer(bool tls = true, bool tlsRequired = false);
    ~FtpServer();
    FtpServer(const FtpServer &) = delete;
    FtpServer &operator=(const FtpServer &) = delete;

    // Starts the server; false with errorString() when it could not.
    bool start();
    void stop();
    // Stops the server from taking new sessions (it stands still; connections are queued but
    // not greeted) until release().
    void hold();
    void release();
    QString errorString() const { return m_error; }
    // The server's log and output, for a failing test's message.
    QString log() const;

    // The served folder: the FTP root as the user sees it.
    QString root() const { return m_dir.path() + QStringLiteral("/root"); }
    // Writes a file below the root (folders made as needed) and hands it to the FTP user.
    void writeFile(const QString &relativePath, const QByteArray &data);
    void makeDir(const QString &relativePath);
    QByteArray readFile(const QString &relativePath) const;
    bool exists(const QString &relativePath) const;

    QString host() const; // "127.0.0.1:<port>"
    quint16 port() const { return m_port; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    // SHA-256 of the server certificate (DER).
    QByteArray certificateSha256() const { return m_certificateSha256; }

    // A free TCP port on 127.0.0.1 (nothing listens there afterwards).
    static quint16 freePort();

private:
    bool run(const QString &program, const QStringList &arguments, const QByteArray &input = QByteArray());
    void handToUser(const QString &path);

    bool m_tls;
    bool m_tlsRequired;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_user;
    QString m_password;
    bool m_userCreated = false;
    quint16 m_port = 0;
    QByteArray m_certificateSha256;
    QString m_error;
    uint m_uid = 0;
    uint m_gid = 0;
};

} // namespace quorvel::testing
