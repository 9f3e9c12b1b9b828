/*
 * Wraps one FTPClient behind a shared State so that every storage operation runs under one
 * recursive lock and works on root-relative paths, which are made absolute before changing into a
 * folder. A connect keeps its settings, so a fetch can open a fresh session after the last one was
 * dropped. Connect failures become localized alerts for the delegate, while connID and the
 * delegate sit under a second lock of their own. A process-wide stop notification drops the
 * session through a weak reference to State.
 */
#include "KWFTPConnection.h"

#include "AtomicFile.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "PrivateFiles.h"
#include "QVPreferences.h"
#include "RVCertificatePinning.h"
#include "Timeouts.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QRecursiveMutex>
#include <QSslCertificate>
#include <QUrl>

Q_DECLARE_LOGGING_CATEGORY(lcFtp)

namespace quorvel {

namespace {

// The notification name the constructor observes; posting it drops the session of every live
// connection.
const QString stopNotification = QStringLiteral("STOPFTPTRANSFER");

// The router's certificate as confirmed for the location's web access ("AB:CD:..." SHA-256);
// the storage presents the same one.
QByteArray pinnedCertificate(const QVPreferences &location)
{
    // The stored fingerprint is hex with colons; anything that does not decode to exactly 32 bytes
    // yields an empty array.
    QString hex = location.remoteCertSHA256();
    hex.remove(QLatin1Char(':'));
    const QByteArray digest = QByteArray::fromHex(hex.toLatin1());
    return digest.size() == 32 ? digest : QByteArray();
}

// "/" + path, as the client changes into it.
QString absolute(const QString &path)
{
    // E.g. "" gives "/" and "FRITZ/voicebox" gives "/FRITZ/voicebox".
    return QLatin1Char('/') + path;
}

} // namespace

// Everything the connection shares with its stop observer, held by shared_ptr so the observer can
// reach it through a weak_ptr.
struct KWFTPConnection::State
{
    // Recursive, so a delegate called while an operation holds it may call back into this
    // connection on the same thread without deadlocking.
    QRecursiveMutex lock;
    std::unique_ptr<FTPClient> client;
    // The settings of the last connect, for reading a file after the session was dropped.
    std::optional<FTPClientSettings> settings;
    // Set true only by a successful connect; isConnected reports this flag, not the client's own
    // state.
    bool connected = false;
    // Why the last folder listing failed (a time-out, a refused listing); "" when it went through.
    QString listingError;

    // Kept apart from the main lock, so connID and the delegate can be read while a long transfer
    // holds that lock.
    mutable QMutex fieldsLock;
    QString connID;
    FTPConnectionDelegate *delegate = nullptr;

    // Waits for any running operation through the lock, then drops the client; it does nothing
    // when no session is up, so repeated stops change nothing.
    void disconnect()
    {
        QMutexLocker locker(&lock);
        if (connected && client) {
            client->disconnect();
            client.reset();
            connected = false;
        }
    }
};

KWFTPConnection::KWFTPConnection() : m_state(std::make_shared<State>())
{
    // The observer holds the state weakly: a notification racing the destructor finds it gone,
    // and one that got hold of it keeps it alive until its disconnect is done.
    std::weak_ptr<State> weak = m_state;
    m_observer = NotificationCenter::defaultCenter().addObserver(stopNotification, nullptr, [weak](QObject *) {
        if (auto state = weak.lock())
            state->disconnect();
    });
}

// Removes the observer before closing the client; the client is closed here even when the
// connected flag is already false.
KWFTPConnection::~KWFTPConnection()
{
    NotificationCenter::defaultCenter().removeObserver(m_observer);
    QMutexLocker locker(&m_state->lock);
    if (m_state->client)
        m_state->client->disconnect();
}

// Login failures always get the login text for home or away. Greeting, TLS and other failures show
// the reason number and the server's text, falling back to the plain login-denied text when that
// text is empty.
QString KWFTPConnection::failureMessage(int reason, const QString &errorText, const QString &host, bool remoteAccess)
{
    switch (reason) {
    case FTPFailureLogin:
        return tr_(remoteAccess ? QStringLiteral("errorFTP_Login_Denied_Remote")
                                : QStringLiteral("errorFTP_Login_Denied_Home"));
    case FTPFailureGreeting:
        if (!errorText.isEmpty())
            return tr_(remoteAccess ? QStringLiteral("errorFTP_Connect_Remote") : QStringLiteral("errorFTP_Connect_Home"))
                .arg(host, QString::number(reason), errorText);
        break;
    case FTPFailureTLS:
        if (!errorText.isEmpty())
            return tr_(QStringLiteral("errorFTPSSL_Timeout")).arg(QString::number(reason), errorText);
        break;
    default:
        if (!errorText.isEmpty())
            return QStringLiteral("%1: %2").arg(QString::number(reason), errorText);
        break;
    }
    return tr_(QStringLiteral("errorFTP_Login_Denied"));
}

// The certificate callback holds the location weakly, so a location gone meanwhile refuses the
// certificate.
FTPClientSettings KWFTPConnection::settingsForLocation(QVPreferences &location)
{
    FTPClientSettings settings;
    settings.host = location.currentHostname();
    settings.user = location.currentFTPUser();
    settings.password = location.currentFTPPass();
    // Away always; at home too unless the user turned "FTPSSL" off, so that the storage login
    // does not cross the home network in clear.
    settings.explicitTLS = location.remoteAccess() || location.FTPSSL();
    settings.pinnedCertificateSha256 = pinnedCertificate(location);
    // A certificate not pinned yet is put to the user, as for the router's web access.
    const std::weak_ptr<QVPreferences> weak = location.weak_from_this();
    const QString host = settings.host;
    settings.acceptCertificate = [weak, host](const QByteArray &der) {
        const std::shared_ptr<QVPreferences> owner = weak.lock();
        // Only the first certificate in the DER data is offered; data that does not parse is
        // refused.
        const QList<QSslCertificate> certificates = QSslCertificate::fromData(der, QSsl::Der);
        if (!owner || certificates.isEmpty())
            return false;
        // A host carrying its own port keeps it, e.g. "host:2121" asks about port 2121; without
        // one, port 21 is used.
        const QUrl authority(QStringLiteral("ftp://") + host);
        // A transfer runs on a worker of its own: it waits for the answer, and goes on after "trust".
        return RVCertificatePinning::acceptCertificate(owner, authority.host(), authority.port(21),
                                                       certificates.first(), true);
    };
    return settings;
}

bool KWFTPConnection::connectUsePreferences(QVPreferences &location, const QString &connID)
{
    return connectWithSettings(settingsForLocation(location), location.remoteAccess(), connID);
}

bool KWFTPConnection::connectWithSettings(const FTPClientSettings &settings, bool remoteAccess, const QString &connID)
{
    // Any earlier session is dropped first, even when the new settings turn out unusable.
    QMutexLocker locker(&m_state->lock);
    if (m_state->client && m_state->client->isConnected())
        m_state->client->disconnect();
    m_state->client.reset();
    m_state->connected = false;
    // An empty host gives false with no alert and stores neither identifier nor settings.
    if (settings.host.isEmpty())
        return false;

    // Identifier and settings are stored before connecting, so even a failed connect leaves
    // settings for fetchFile to retry with.
    setConnID(connID);
    m_state->settings = settings;
    m_state->client = std::make_unique<FTPClient>(settings);
    if (m_state->client->connect()) {
        m_state->connected = true;
        return true;
    }

    const int reason = m_state->client->failureReason();
    const QString text = m_state->client->errorText();
    qCWarning(lcFtp).noquote() << "storage connect failed:" << reason << text;
    const AlertParams alert = AlertParams::make(QStringLiteral("Voicemail / Fax"),
                                                failureMessage(reason, text, m_state->client->hostName(), remoteAccess));
    // The delegate is called with the main lock still held.
    if (FTPConnectionDelegate *receiver = delegate())
        receiver->ftpErrorReceived(alert);
    return false;
}

void KWFTPConnection::disconnect()
{
    m_state->disconnect();
}

bool KWFTPConnection::isConnected() const
{
    QMutexLocker locker(&m_state->lock);
    return m_state->connected;
}

std::optional<QByteArray> KWFTPConnection::fetchFile(const QString &remotePath)
{
    QMutexLocker locker(&m_state->lock);
    // Opens a fresh session from the last connect's settings when the client is gone or
    // disconnected, e.g. after a stop; this retry raises no alert.
    if ((!m_state->client || !m_state->client->isConnected()) && m_state->settings) {
        m_state->client = std::make_unique<FTPClient>(*m_state->settings);
        m_state->connected = m_state->client->connect();
    }
    if (!m_state->client || !m_state->connected)
        return std::nullopt;
    // Splits at the last slash: "FRITZ/voicebox/meta0" gives folder "FRITZ/voicebox" and name
    // "meta0". A path without a slash gives the root and the whole path as name, since mid(0)
    // keeps everything.
    const qsizetype slash = remotePath.lastIndexOf(QLatin1Char('/'));
    const QString directory = slash < 0 ? QString() : remotePath.left(slash);
    const QString name = remotePath.mid(slash + 1);
    if (!m_state->client->changeRemoteDir(absolute(directory))) {
        qCWarning(lcFtp).noquote() << m_state->client->errorText();
        return std::nullopt;
    }
    auto data = m_state->client->getFile(name);
    if (!data) {
        qCWarning(lcFtp).noquote() << m_state->client->errorText();
        // Only an oversized file is reported to the delegate; other read failures are just logged.
        if (m_state->client->failureReason() == FTPFailureTooLarge) {
            // The limit in whole mebibytes, rounded down: 52428800 bytes gives 50.
            const qint64 mebibytes = Limits::storageDownloadBytes.load() / (1024 * 1024);
            if (FTPConnectionDelegate *receiver = delegate())
                receiver->ftpErrorReceived(AlertParams::make(QStringLiteral("Voicemail / Fax"),
                    tr_(QStringLiteral("errorFTP_Download_TooLarge")).arg(QString::number(mebibytes))));
        }
    }
    return data;
}

QByteArray KWFTPConnection::dataForFile(const QString &remotePath)
{
    // An empty remote file and a failed read look alike here.
    return fetchFile(remotePath).value_or(QByteArray());
}

bool KWFTPConnection::downloadFile(const QString &remotePath, const QString &localPath)
{
    const auto data = fetchFile(remotePath);
    if (!data)
        return false;
    if (const Result<void> written = AtomicFile::write(localPath, *data, AtomicFile::Access::Private); !written) {
        qCWarning(lcFtp).noquote() << "cannot write" << localPath << written.message();
        return false;
    }
    return true;
}

bool KWFTPConnection::uploadData(const QByteArray &data, const QString &directoryPath, const QString &fileName)
{
    QMutexLocker locker(&m_state->lock);
    // Needs a session already up; unlike fetchFile it does not reconnect.
    if (!m_state->client || !m_state->connected)
        return false;
    if (!m_state->client->changeRemoteDir(absolute(directoryPath)) || !m_state->client->putFile(fileName, data)) {
        qCWarning(lcFtp).noquote() << m_state->client->errorText();
        return false;
    }
    return true;
}

bool KWFTPConnection::deleteFile(const QString &fileName, const QString &directoryPath)
{
    QMutexLocker locker(&m_state->lock);
    if (!m_state->client || !m_state->connected)
        return false;
    if (!m_state->client->changeRemoteDir(absolute(directoryPath)) || !m_state->client->deleteRemoteFile(fileName)) {
        qCWarning(lcFtp).noquote() << m_state->client->errorText();
        return false;
    }
    return true;
}

QString KWFTPConnection::errorText() const
{
    QMutexLocker locker(&m_state->lock);
    return m_state->client ? m_state->client->errorText() : QString();
}

QStringList KWFTPConnection::directoryListingForPath(const QString &path, int mask)
{
    QMutexLocker locker(&m_state->lock);
    QStringList paths;
    // Cleared first, so listingError afterwards speaks of this call only; without a session the
    // list is empty and so is the error.
    m_state->listingError.clear();
    if (!m_state->client || !m_state->connected)
        return paths;
    if (!m_state->client->changeRemoteDir(absolute(path))) {
        m_state->listingError = m_state->client->errorText();
        qCWarning(lcFtp).noquote() << m_state->listingError;
        return paths;
    }
    const auto entries = m_state->client->listDirectory(QStringLiteral("*.*"));
    if (!entries) {
        m_state->listingError = m_state->client->errorText();
        qCWarning(lcFtp).noquote() << m_state->listingError;
        return paths;
    }
    // A mask other than the three listing values selects nothing and gives an empty list.
    const bool wantDirectories = mask == FTPListingDirectoriesAndFiles || mask == FTPListingDirectories;
    const bool wantFiles = mask == FTPListingDirectoriesAndFiles || mask == FTPListingFiles;
    for (const FTPListEntry &entry : *entries) {
        // E.g. path "FRITZ/" with a subfolder "voicebox" gives "FRITZ/voicebox/"; at the root "",
        // a file "a.txt" gives "a.txt".
        if (entry.isDirectory && wantDirectories)
            paths.append(path + entry.name + QLatin1Char('/'));
        else if (!entry.isDirectory && wantFiles)
            paths.append(path + entry.name);
    }
    return paths;
}

bool KWFTPConnection::searchPath(const QString &path, const QString &pattern)
{
    QMutexLocker locker(&m_state->lock);
    m_state->listingError.clear();
    if (!m_state->client || !m_state->connected)
        return false;
    // A folder that cannot be entered holds nothing to look for; a listing that fails says
    // nothing about what the folder holds.
    if (!m_state->client->changeRemoteDir(absolute(path)))
        return false;
    const auto entries = m_state->client->listDirectory(pattern);
    if (!entries) {
        m_state->listingError = m_state->client->errorText();
        return false;
    }
    // Only folders count; a file whose name matches the pattern does not.
    return std::any_of(entries->begin(), entries->end(), [](const FTPListEntry &e) { return e.isDirectory; });
}

QString KWFTPConnection::listingError() const
{
    QMutexLocker locker(&m_state->lock);
    return m_state->listingError;
}

QString KWFTPConnection::connID() const
{
    QMutexLocker locker(&m_state->fieldsLock);
    return m_state->connID;
}

void KWFTPConnection::setConnID(const QString &connID)
{
    QMutexLocker locker(&m_state->fieldsLock);
    m_state->connID = connID;
}

FTPConnectionDelegate *KWFTPConnection::delegate() const
{
    QMutexLocker locker(&m_state->fieldsLock);
    return m_state->delegate;
}

void KWFTPConnection::setDelegate(FTPConnectionDelegate *delegate)
{
    QMutexLocker locker(&m_state->fieldsLock);
    m_state->delegate = delegate;
}

} // namespace quorvel
