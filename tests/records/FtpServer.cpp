#include "FtpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace quorvel::testing {

namespace {

// Shared by all servers in the process and atomic, so servers made on different threads still get
// different user names.
std::atomic<int> s_serial{0};

// Users of servers whose test process died are removed, so that the system does not collect them.
void removeStaleUsers()
{
    // When the password file cannot be read, no user is removed.
    QFile passwd(QStringLiteral("/etc/passwd"));
    if (!passwd.open(QIODevice::ReadOnly))
        return;
    // Capture 1 is the whole user name and capture 2 the process id in it; e.g. "qvftp4711x0:"
    // with no /proc/4711 leads to userdel qvftp4711x0.
    static const QRegularExpression name(QStringLiteral("^(qvftp(\\d+)x\\d+):"));
    const QStringList lines = QString::fromLatin1(passwd.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const auto m = name.match(line);
        if (m.hasMatch() && !QFile::exists(QStringLiteral("/proc/") + m.captured(2)))
            QProcess::execute(QStringLiteral("userdel"), {m.captured(1)});
    }
}

} // namespace

// TLS can only be required when TLS is on; tlsRequired alone is ignored.
FtpServer::FtpServer(bool tls, bool tlsRequired) : m_tls(tls), m_tlsRequired(tls && tlsRequired)
{
    // E.g. process 4711 making its third server gets "qvftp4711x2", which is the form
    // removeStaleUsers matches.
    m_user = QStringLiteral("qvftp%1x%2").arg(QCoreApplication::applicationPid()).arg(s_serial++);
    m_password = QStringLiteral("pw-%1-Secret").arg(m_user);
}

FtpServer::~FtpServer()
{
    // The server is stopped before its user is deleted.
    stop();
    if (m_userCreated)
        QProcess::execute(QStringLiteral("userdel"), {m_user});
}

// Port 0 lets the system choose a free port; the probe closes on return, so another process may
// take it before vsftpd binds, which start() copes with by retrying.
quint16 FtpServer::freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    return probe.serverPort();
}

QString FtpServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

// Succeeds only on a normal exit with code 0; otherwise m_error gets the program's stderr.
bool FtpServer::run(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted())
        return false;
    if (!input.isEmpty())
        p.write(input);
    // Closing the write channel gives programs that read stdin, such as chpasswd, their end of
    // input.
    p.closeWriteChannel();
    p.waitForFinished(quorvel::test::hangMs);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

bool FtpServer::start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    if (geteuid() != 0) {
        m_error = QStringLiteral("the FTP tests make a system user and must run as root");
        return false;
    }
    // Cleanup runs before this server's own user is made.
    removeStaleUsers();
    const QString base = m_dir.path();
    // vsftpd walks into the root as the user before it locks it in there.
    ::chmod(base.toLocal8Bit().constData(), 0755);
    QDir().mkpath(root());
    // The "empty" folder serves as vsftpd's secure_chroot_dir below.
    QDir().mkpath(base + QStringLiteral("/empty"));

    // A second start() after stop() reuses the user made by the first, along with its uid and gid.
    if (!m_userCreated) {
        // useradd fails while another test holds the password file's lock; try again briefly.
        for (int attempt = 0; attempt < 20 && !m_userCreated; ++attempt) {
            // -M creates no home folder, since root() is already made above and set as home. Up to
            // 20 tries 100 ms apart, about two seconds in all.
            m_userCreated = run(QStringLiteral("useradd"),
                                {QStringLiteral("-M"), QStringLiteral("-d"), root(), QStringLiteral("-s"),
                                 QStringLiteral("/bin/sh"), m_user});
            if (!m_userCreated)
                QThread::msleep(100);
        }
        if (!m_userCreated)
            return false;
        bool passwordSet = false;
        for (int attempt = 0; attempt < 20 && !passwordSet; ++attempt) {
            // chpasswd reads "user:password" lines from stdin.
            passwordSet = run(QStringLiteral("chpasswd"), {}, (m_user + QLatin1Char(':') + m_password + QLatin1Char('\n')).toUtf8());
            if (!passwordSet)
                QThread::msleep(100);
        }
        if (!passwordSet)
            return false;
        // The uid and gid are needed by handToUser.
        const passwd *pw = getpwnam(m_user.toLocal8Bit().constData());
        if (!pw) {
            m_error = QStringLiteral("user not found after useradd");
            return false;
        }
        m_uid = pw->pw_uid;
        m_gid = pw->pw_gid;
    }
    // Runs on every start, so files written before start() also belong to the user.
    handToUser(root());

    const QString cert = base + QStringLiteral("/cert.pem");
    const QString key = base + QStringLiteral("/key.pem");
    if (m_tls) {
        // A self-signed EC P-256 certificate, valid two days, with an unencrypted key so vsftpd
        // can load it without a passphrase.
        if (!run(QStringLiteral("openssl"),
                 {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                  QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                  QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
                  QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=fritz.box")}))
            return false;
        const auto certificates = QSslCertificate::fromPath(cert);
        if (certificates.isEmpty()) {
            m_error = QStringLiteral("test certificate unreadable");
            return false;
        }
        // Digest of the DER form, as certificateSha256() promises.
        m_certificateSha256 = certificates.first().digest(QCryptographicHash::Sha256);
    }

    // Up to five ports are tried: a vsftpd that dies or never accepts a connection is stopped and
    // the loop picks a new port. Any other failure returns at once.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freePort();
        QStringList config = {
            QStringLiteral("listen=YES"),
            QStringLiteral("listen_ipv6=NO"),
            QStringLiteral("listen_address=127.0.0.1"),
            QStringLiteral("listen_port=%1").arg(m_port),
            QStringLiteral("background=NO"),
            QStringLiteral("anonymous_enable=NO"),
            QStringLiteral("local_enable=YES"),
            QStringLiteral("write_enable=YES"),
            QStringLiteral("local_umask=022"),
            QStringLiteral("chroot_local_user=YES"),
            QStringLiteral("allow_writeable_chroot=YES"),
            QStringLiteral("pasv_enable=YES"),
            QStringLiteral("pasv_address=127.0.0.1"),
            QStringLiteral("delay_failed_login=0"),
            QStringLiteral("secure_chroot_dir=") + base + QStringLiteral("/empty"),
            QStringLiteral("seccomp_sandbox=NO"),
            QStringLiteral("syslog_enable=NO"),
            QStringLiteral("xferlog_enable=YES"),
            QStringLiteral("log_ftp_protocol=YES"),
            QStringLiteral("vsftpd_log_file=") + base + QStringLiteral("/vsftpd.log"),
        };
        if (m_tls) {
            // The force flags follow m_tlsRequired, so without it TLS stays optional for logins
            // and data.
            config << QStringLiteral("ssl_enable=YES") << QStringLiteral("rsa_cert_file=") + cert
                   << QStringLiteral("rsa_private_key_file=") + key
                   << (m_tlsRequired ? QStringLiteral("force_local_logins_ssl=YES") : QStringLiteral("force_local_logins_ssl=NO"))
                   << (m_tlsRequired ? QStringLiteral("force_local_data_ssl=YES") : QStringLiteral("force_local_data_ssl=NO"))
                   << QStringLiteral("require_ssl_reuse=NO");
        } else {
            config << QStringLiteral("ssl_enable=NO");
        }
        QFile file(base + QStringLiteral("/vsftpd.conf"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_error = QStringLiteral("cannot write vsftpd.conf");
            return false;
        }
        // Lines are joined with newlines, with one more at the end.
        file.write(config.join(QLatin1Char('\n')).toUtf8() + '\n');
        file.close();

        m_process = std::make_unique<QProcess>();
        // Merged channels let log() read stderr together with stdout.
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(QStringLiteral("vsftpd"), {file.fileName()});
        if (!m_process->waitForStarted()) {
            m_error = QStringLiteral("vsftpd did not start: ") + m_process->errorString();
            return false;
        }
        // Ready once it accepts a connection; gone when the port was taken meanwhile.
        for (int probe = 0; probe < 100; ++probe) {
            // A process that exited, e.g. because the port was taken, ends the probing early and
            // leads to the next attempt.
            if (m_process->state() != QProcess::Running)
                break;
            QTcpSocket socket;
            socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), m_port);
            if (socket.waitForConnected(100)) {
                socket.disconnectFromHost();
                return true;
            }
            // Serves as a 50 ms pause between probes and notices if vsftpd exits meanwhile.
            m_process->waitForFinished(50);
        }
        // The log is read before stop(), while the process output is still there.
        m_error = QStringLiteral("vsftpd did not listen: ") + log();
        stop();
    }
    return false;
}

void FtpServer::stop()
{
    // A held process gets SIGCONT first; a stopped process would otherwise not act on SIGTERM.
    release();
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        // Three seconds for a clean exit, then SIGKILL and up to three more seconds.
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
}

void FtpServer::hold()
{
    // Has no effect unless vsftpd is running.
    if (m_process && m_process->state() == QProcess::Running)
        ::kill(pid_t(m_process->processId()), SIGSTOP);
}

void FtpServer::release()
{
    if (m_process && m_process->state() == QProcess::Running)
        ::kill(pid_t(m_process->processId()), SIGCONT);
}

QString FtpServer::log() const
{
    QString text;
    // readAllStandardOutput consumes what it returns, so a later call shows only newer output; the
    // log file is read whole each time.
    if (m_process)
        text += QString::fromLocal8Bit(m_process->readAllStandardOutput());
    QFile file(m_dir.path() + QStringLiteral("/vsftpd.log"));
    if (file.open(QIODevice::ReadOnly))
        text += QString::fromLocal8Bit(file.readAll());
    return text;
}

// Changes the owner of path and of every entry below it, hidden ones included, and ignores
// failures.
void FtpServer::handToUser(const QString &path)
{
    ::chown(path.toLocal8Bit().constData(), m_uid, m_gid);
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        ::chown(it.next().toLocal8Bit().constData(), m_uid, m_gid);
}

void FtpServer::makeDir(const QString &relativePath)
{
    QDir().mkpath(root() + QLatin1Char('/') + relativePath);
    // The whole root is handed over again, not only the new folder.
    handToUser(root());
}

void FtpServer::writeFile(const QString &relativePath, const QByteArray &data)
{
    const QString path = root() + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // When the file cannot be opened nothing is written, but ownership is still handed over.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data);
    file.close();
    handToUser(root());
}

QByteArray FtpServer::readFile(const QString &relativePath) const
{
    QFile file(root() + QLatin1Char('/') + relativePath);
    // A missing or unreadable file gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool FtpServer::exists(const QString &relativePath) const
{
    return QFileInfo::exists(root() + QLatin1Char('/') + relativePath);
}

} // namespace quorvel::testing
