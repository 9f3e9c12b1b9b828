/*
 * Turns calls for a remote directory and its files into single requests to a transport that the
 * storage plugin creates on first use. Each call checks its names, builds an ftp URL from the host
 * setting and the current directory, and hands one request to perform. Any failure leaves a code
 * and a text with the password masked, for failureReason and errorText. connect drops the old
 * transport, so each session starts fresh. changeRemoteDir sets the directory that getFile,
 * putFile, deleteRemoteFile and listDirectory put in front of a name.
 */
#include "FTPClient.h"

#include "FTPTransport.h"
#include "Plugins.h"
#include "Timeouts.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUrl>

#include <fnmatch.h>

Q_LOGGING_CATEGORY(lcFtp, "quorvel.ftp")

namespace quorvel {

namespace {

// Failure codes as libcurl numbers them, for failures found before libcurl is asked: its "failed
// initialization" (the FTP client could not be set up) and "URL malformed" (a name it must not get).
constexpr int kClientSetupFailed = 2;
constexpr int kMalformedName = 3;

// True for C0 control characters and DEL. A CR or LF in a name would end an FTP command line
// early, so names holding them are refused before any request.
bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

} // namespace

FTPClient::FTPClient(FTPClientSettings settings) : m_settings(std::move(settings)) { }

FTPClient::~FTPClient()
{
    disconnect();
}

QString FTPClient::hostName() const
{
    return m_settings.host;
}

void FTPClient::setFailure(int code, const QString &text)
{
    m_failureReason = code;
    QString cleaned = text;
    // Masks every occurrence of the password in the text. An empty password has nothing to hide,
    // so it is skipped.
    if (!m_settings.password.isEmpty())
        cleaned.replace(m_settings.password, QStringLiteral("***"));
    m_errorText = cleaned;
}

QByteArray FTPClient::urlFor(const QString &path) const
{
    const QUrl authority(QStringLiteral("ftp://") + m_settings.host);
    const QByteArray host = authority.host(QUrl::FullyEncoded).toLatin1();
    QByteArray url = "ftp://" + (host.contains(':') ? '[' + host + ']' : host);
    if (authority.port() > 0)
        url += ':' + QByteArray::number(authority.port());
    QString relative = path;
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    // The leading "%2F" makes libcurl change to the absolute directory in one CWD. Names come
    // as ISO-8859-1 from the listing and go back as the same bytes.
    url += "/%2F" + relative.toLatin1().toPercentEncoding("/");
    return url;
}

bool FTPClient::perform(Operation op, const QString &urlPath, QByteArray *received, const QByteArray *sent,
                        const QByteArray &quoteCommand)
{
    // The host setting may name only a host and port. Anything that adds user info, a path, a
    // query or a fragment, such as "user@host" or "host/dir", fails here as a greeting failure,
    // before any plugin load.
    const QUrl authority(QStringLiteral("ftp://") + m_settings.host);
    if (m_settings.host.isEmpty() || !authority.isValid() || authority.host().isEmpty()
        || !authority.userInfo().isEmpty() || !authority.path().isEmpty() || authority.hasQuery()
        || authority.hasFragment()) {
        setFailure(FTPFailureGreeting, QStringLiteral("Invalid host name"));
        return false;
    }
    // A transport stays for the session. After connect or disconnect resets it, the next request
    // asks the plugin for a new one.
    if (!m_transport) {
        QString error;
        StoragePlugin *plugin = Plugins::load<StoragePlugin>(QStringLiteral("storage"), &error);
        if (!plugin) {
            setFailure(kClientSetupFailed, error);
            return false;
        }
        m_transport = plugin->createTransport();
    }
    FTPTransport::Request request;
    request.operation = op;
    request.url = urlFor(urlPath);
    request.host = authority.host(QUrl::FullyEncoded).toLatin1();
    request.user = m_settings.user.toUtf8();
    request.password = m_settings.password.toUtf8();
    request.explicitTLS = m_settings.explicitTLS;
    request.pinnedCertificateSha256 = m_settings.pinnedCertificateSha256;
    request.acceptCertificate = &m_settings.acceptCertificate;
    // At least 1 ms, so a zero or negative timeout setting never reaches the transport. The
    // timeout and the download limit are read anew for each request.
    request.timeoutMs = std::max(1, Timeouts::storageMs.load());
    request.downloadLimit = Limits::storageDownloadBytes.load();
    request.received = received;
    request.sent = sent;
    request.quoteCommand = quoteCommand;
    // A raw pointer into m_settings, which outlives the request. It is null when no cancel flag
    // was given.
    request.cancelled = m_settings.cancelled.get();
    const FTPTransport::Outcome outcome = m_transport->perform(request);
    if (outcome.failure == FTPFailureNone)
        return true;
    setFailure(outcome.failure, outcome.text);
    return false;
}

bool FTPClient::connect()
{
    m_failureReason = FTPFailureNone;
    m_errorText.clear();
    // A fresh connection: a connect never rides on an earlier session.
    m_transport.reset();
    // A connect is a request against the root, which succeeds once the greeting, TLS and login are
    // through.
    m_connected = perform(Operation::Connect, QStringLiteral("/"), nullptr, nullptr);
    if (m_connected)
        m_currentDir = QStringLiteral("/");
    return m_connected;
}

void FTPClient::disconnect()
{
    // Dropping the connection sends QUIT on the control connection and closes it.
    m_transport.reset();
    m_connected = false;
}

bool FTPClient::changeRemoteDir(const QString &absolutePath)
{
    if (hasControlCharacters(absolutePath)) {
        setFailure(kMalformedName, QStringLiteral("Invalid directory name"));
        return false;
    }
    // Normalised to an absolute path with a trailing slash, so that m_currentDir + name forms a
    // file path. For example, "" gives "/" and "FRITZ/voicebox" gives "/FRITZ/voicebox/". The
    // directory is kept only when the server accepts it.
    QString dir = absolutePath.isEmpty() ? QStringLiteral("/") : absolutePath;
    if (!dir.startsWith(QLatin1Char('/')))
        dir.prepend(QLatin1Char('/'));
    if (!dir.endsWith(QLatin1Char('/')))
        dir.append(QLatin1Char('/'));
    if (!perform(Operation::ChangeDir, dir, nullptr, nullptr))
        return false;
    m_currentDir = dir;
    return true;
}

std::optional<QByteArray> FTPClient::getFile(const QString &name)
{
    // A slash would reach outside the current directory, so only plain names are accepted.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || hasControlCharacters(name)) {
        setFailure(kMalformedName, QStringLiteral("Invalid file name"));
        return std::nullopt;
    }
    QByteArray data;
    if (!perform(Operation::Download, m_currentDir + name, &data, nullptr))
        return std::nullopt;
    return data;
}

bool FTPClient::putFile(const QString &name, const QByteArray &data)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || hasControlCharacters(name)) {
        setFailure(kMalformedName, QStringLiteral("Invalid file name"));
        return false;
    }
    return perform(Operation::Upload, m_currentDir + name, nullptr, &data);
}

bool FTPClient::deleteRemoteFile(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || hasControlCharacters(name)) {
        setFailure(kMalformedName, QStringLiteral("Invalid file name"));
        return false;
    }
    // The URL names only the root, and the file goes in the quoted DELE command with its full
    // path. The name is sent as Latin-1, the same bytes a listing gave.
    return perform(Operation::Delete, QStringLiteral("/"), nullptr, nullptr,
                   "DELE " + (m_currentDir + name).toLatin1());
}

std::optional<QList<FTPListEntry>> FTPClient::listDirectory(const QString &pattern)
{
    QByteArray listing;
    if (!perform(Operation::List, m_currentDir, &listing, nullptr))
        return std::nullopt;
    QList<FTPListEntry> entries;
    for (const FTPListEntry &entry : parseListing(listing)) {
        if (matchesPattern(entry.name, pattern))
            entries.append(entry);
    }
    return entries;
}

QList<FTPListEntry> FTPClient::parseListing(const QByteArray &listing)
{
    // Unix: "drwxr-xr-x 2 user group 4096 Dec 14 10:05 name"; DOS: "12-14-26 10:05AM <DIR> name".
    static const QRegularExpression unixLine(
        QStringLiteral("^([dlcbps-])\\S{9}\\S*\\s+\\d+\\s+\\S+\\s+(?:\\S+\\s+)?\\d+\\s+\\S{3}\\s+\\d{1,2}\\s+"
                       "(?:\\d{1,2}:\\d{2}|\\d{4})\\s(.+)$"));
    static const QRegularExpression dosLine(
        QStringLiteral("^\\d{2}-\\d{2}-\\d{2,4}\\s+\\d{1,2}:\\d{2}(?:AM|PM)?\\s+(<DIR>|\\d+)\\s+(.+)$"));
    QList<FTPListEntry> entries;
    for (QByteArray raw : listing.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromLatin1(raw);
        FTPListEntry entry;
        // The type letter decides isDirectory, and the name is the rest after the time or year, so
        // names with spaces stay whole. The owner-or-group part is optional for listings that
        // leave one out.
        if (const auto m = unixLine.match(line); m.hasMatch()) {
            entry.isDirectory = m.captured(1) == QLatin1String("d");
            entry.name = m.captured(2);
            if (m.captured(1) == QLatin1String("l")) {
                // A symlink is listed as "name -> target" and keeps only its name. The arrow must
                // not be at position 0, so an odd name starting with it is kept as it is.
                const qsizetype arrow = entry.name.indexOf(QLatin1String(" -> "));
                if (arrow > 0)
                    entry.name.truncate(arrow);
            }
        } else if (const auto d = dosLine.match(line); d.hasMatch()) {
            entry.isDirectory = d.captured(1) == QLatin1String("<DIR>");
            entry.name = d.captured(2);
        } else {
            // Lines in neither format, such as a "total 12" header, are skipped.
            continue;
        }
        if (entry.name == QLatin1String(".") || entry.name == QLatin1String("..") || entry.name.isEmpty())
            continue;
        entries.append(entry);
    }
    return entries;
}

bool FTPClient::matchesPattern(const QString &name, const QString &pattern)
{
    // "*.*" is the all-entries pattern of FTP clients, also for names without a dot.
    if (pattern.isEmpty() || pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
        return true;
    // Flags 0: '*' also matches '/' and leading dots. Both sides go to UTF-8, so non-ASCII
    // characters compare byte for byte.
    return fnmatch(pattern.toUtf8().constData(), name.toUtf8().constData(), 0) == 0;
}

} // namespace quorvel
