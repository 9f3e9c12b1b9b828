#include "FTPClient.h"

#include "Timeouts.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <fnmatch.h>
#include <mutex>

static_assert(int(quorvel::FTPFailureTooLarge) == int(CURLE_FILESIZE_EXCEEDED));

Q_LOGGING_CATEGORY(lcFtp, "quorvel.ftp")

namespace quorvel {

namespace {

void ensureCurlGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the control connection has seen so far; tells a missing greeting from a failed TLS
// set-up when libcurl only says "timed out".
struct ReplyTrace
{
    bool greeted = false;
    bool tlsAccepted = false;
    bool loginStarted = false;
    QByteArray lastReply;
};

size_t onReplyLine(char *data, size_t size, size_t count, void *userdata)
{
    auto *trace = static_cast<ReplyTrace *>(userdata);
    const size_t length = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(length)).trimmed();
    if (line.size() >= 3) {
        const QByteArray code = line.left(3);
        if (code == "220")
            trace->greeted = true;
        else if (code == "234")
            trace->tlsAccepted = true;
        else if (code == "331" || code == "230" || code == "530")
            trace->loginStarted = true;
        trace->greeted = trace->greeted || trace->tlsAccepted || trace->loginStarted;
        trace->lastReply = line;
    }
    return length;
}

// What a transfer received, up to a limit; past it the transfer is broken off.
struct ReceiveBuffer
{
    QByteArray *data = nullptr;
    qint64 limit = 0;
    bool exceeded = false;
};

size_t onReceive(char *data, size_t size, size_t count, void *userdata)
{
    auto *buffer = static_cast<ReceiveBuffer *>(userdata);
    const qint64 length = static_cast<qint64>(size * count);
    if (buffer->data->size() + length > buffer->limit) {
        buffer->exceeded = true;
        return 0;
    }
    buffer->data->append(data, static_cast<qsizetype>(length));
    return size * count;
}

struct UploadSource
{
    const QByteArray *data = nullptr;
    qsizetype offset = 0;
};

size_t onSend(char *buffer, size_t size, size_t count, void *userdata)
{
    auto *source = static_cast<UploadSource *>(userdata);
    const qsizetype room = static_cast<qsizetype>(size * count);
    const qsizetype chunk = std::min(room, source->data->size() - source->offset);
    if (chunk > 0)
        std::memcpy(buffer, source->data->constData() + source->offset, static_cast<size_t>(chunk));
    source->offset += chunk;
    return static_cast<size_t>(chunk);
}

// What the certificate check needs and what it found.
struct CertificateCheck
{
    QByteArray pin;
    QByteArray host;
    const std::function<bool(const QByteArray &)> *accept = nullptr;
    bool rejected = false;
};

// Replaces the usual chain check, as the router's web access does: a certificate that the
// system trusts for the host name passes, and so does the one pinned for the location (the
// router's own certificate is self-signed); any other is refused.
int verifyServerCertificate(X509_STORE_CTX *context, void *arg)
{
    auto *check = static_cast<CertificateCheck *>(arg);
    X509 *certificate = X509_STORE_CTX_get0_cert(context);
    if (!certificate) {
        check->rejected = true;
        return 0;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (check->pin.size() == 32 && X509_digest(certificate, EVP_sha256(), digest, &length) == 1 && length == 32
        && std::memcmp(digest, check->pin.constData(), 32) == 0)
        return 1;
    if (X509_verify_cert(context) == 1) {
        const bool named = X509_check_ip_asc(certificate, check->host.constData(), 0) == 1
                           || X509_check_host(certificate, check->host.constData(),
                                              static_cast<size_t>(check->host.size()), 0, nullptr)
                                  == 1;
        if (named)
            return 1;
    }
    if (check->accept && *check->accept) {
        const int length = i2d_X509(certificate, nullptr);
        if (length > 0) {
            QByteArray der(length, Qt::Uninitialized);
            auto *out = reinterpret_cast<unsigned char *>(der.data());
            if (i2d_X509(certificate, &out) == length && (*check->accept)(der)) {
                // The chain check above left its verdict; the user's word replaces it.
                X509_STORE_CTX_set_error(context, X509_V_OK);
                return 1;
            }
        }
    }
    X509_STORE_CTX_set_error(context, X509_V_ERR_CERT_REJECTED);
    check->rejected = true;
    return 0;
}

CURLcode onSslContext(CURL *, void *sslContext, void *userdata)
{
    SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX *>(sslContext), verifyServerCertificate, userdata);
    return CURLE_OK;
}

bool isTlsError(CURLcode code)
{
    switch (code) {
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return true;
    default:
        return false;
    }
}

bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

} // namespace

// The easy handle runs inside a multi handle of its own: the multi handle keeps the control
// connection between operations, and its short poll keeps libcurl's one-second waits on a
// data connection's set-up out of every transfer.
struct FTPClient::Curl
{
    CURLM *multi = nullptr;
    CURL *handle = nullptr;

    Curl() : multi(curl_multi_init()), handle(curl_easy_init()) {}
    ~Curl()
    {
        if (handle)
            curl_easy_cleanup(handle);
        if (multi)
            curl_multi_cleanup(multi);
    }

    CURLcode perform()
    {
        if (curl_multi_add_handle(multi, handle) != CURLM_OK)
            return CURLE_FAILED_INIT;
        CURLcode result = CURLE_OK;
        int running = 1;
        while (running) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            if (running && curl_multi_poll(multi, nullptr, 0, 20, nullptr) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
        }
        int queued = 0;
        while (CURLMsg *message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
                result = message->data.result;
        }
        curl_multi_remove_handle(multi, handle);
        return result;
    }
};

FTPClient::FTPClient(FTPClientSettings settings) : m_settings(std::move(settings))
{
    ensureCurlGlobalInit();
}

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
    const QUrl authority(QStringLiteral("ftp://") + m_settings.host);
    if (m_settings.host.isEmpty() || !authority.isValid() || authority.host().isEmpty()
        || !authority.userInfo().isEmpty() || !authority.path().isEmpty() || authority.hasQuery()
        || authority.hasFragment()) {
        setFailure(FTPFailureGreeting, QStringLiteral("Invalid host name"));
        return false;
    }
    if (!m_curl)
        m_curl = std::make_unique<Curl>();
    if (!m_curl->handle || !m_curl->multi) {
        setFailure(CURLE_FAILED_INIT, QStringLiteral("FTP client could not be created"));
        return false;
    }
    CURL *h = m_curl->handle;
    // Reset keeps the live control connection, so later operations reuse the session.
    curl_easy_reset(h);

    ReplyTrace trace;
    CertificateCheck certificateCheck{m_settings.pinnedCertificateSha256, authority.host(QUrl::FullyEncoded).toLatin1(),
                                      &m_settings.acceptCertificate, false};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    UploadSource upload{sent, 0};
    const qint64 limit = std::max<qint64>(0, Limits::storageDownloadBytes.load());
    ReceiveBuffer receiveBuffer{received, limit, false};
    const QByteArray url = urlFor(urlPath);
    const QByteArray user = m_settings.user.toUtf8();
    const QByteArray password = m_settings.password.toUtf8();
    const long timeoutMs = std::max(1, Timeouts::storageMs.load());
    curl_slist *quote = nullptr;

    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(h, CURLOPT_FTPPORT, nullptr); // passive
    curl_easy_setopt(h, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onReplyLine);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &trace);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, (timeoutMs + 999) / 1000));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, (timeoutMs + 999) / 1000));
    if (op == Operation::Connect)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
    if (m_settings.explicitTLS) {
        curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        // The host name is checked with the certificate above; a pinned one need not carry it.
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &certificateCheck);
    }

    switch (op) {
    case Operation::Connect:
    case Operation::ChangeDir:
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        break;
    case Operation::Download:
    case Operation::List:
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onReceive);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &receiveBuffer);
        // A size the server announces beyond the limit stops the transfer before it starts.
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
        break;
    case Operation::Upload:
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, onSend);
        curl_easy_setopt(h, CURLOPT_READDATA, &upload);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(sent->size()));
        break;
    case Operation::Delete:
        quote = curl_slist_append(quote, quoteCommand.constData());
        curl_easy_setopt(h, CURLOPT_QUOTE, quote);
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        break;
    }

    const CURLcode code = m_curl->perform();
    curl_easy_setopt(h, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, nullptr);
    curl_slist_free_all(quote);
    if (code == CURLE_OK)
        return true;

    if (receiveBuffer.exceeded || code == CURLE_FILESIZE_EXCEEDED) {
        received->clear();
        setFailure(FTPFailureTooLarge,
                   QStringLiteral("The file is larger than the download limit of %1 bytes").arg(limit));
        return false;
    }
    QString text = QString::fromUtf8(errorBuffer).trimmed();
    if (certificateCheck.rejected) {
        text = m_settings.pinnedCertificateSha256.isEmpty()
                   ? QStringLiteral("The router's certificate has not been confirmed for this location yet")
                   : QStringLiteral("The router's certificate is not the one confirmed for this location");
    }
    if (text.isEmpty())
        text = QString::fromUtf8(curl_easy_strerror(code));
    if (!trace.lastReply.isEmpty() && !text.contains(QString::fromLatin1(trace.lastReply)))
        text += QStringLiteral(" (") + QString::fromLatin1(trace.lastReply) + QLatin1Char(')');

    int reason = code;
    if (code == CURLE_LOGIN_DENIED)
        reason = FTPFailureLogin;
    else if (isTlsError(code))
        reason = FTPFailureTLS;
    else if (!trace.greeted)
        reason = FTPFailureGreeting;
    else if (m_settings.explicitTLS && !trace.loginStarted)
        reason = FTPFailureTLS;
    setFailure(reason, text);
    return false;
}

bool FTPClient::connect()
{
    m_failureReason = FTPFailureNone;
    m_errorText.clear();
    // A fresh handle: a connect never rides on an earlier session.
    m_curl.reset();
    m_connected = perform(Operation::Connect, QStringLiteral("/"), nullptr, nullptr);
    if (m_connected)
        m_currentDir = QStringLiteral("/");
    return m_connected;
}

void FTPClient::disconnect()
{
    // Cleaning up the handle sends QUIT on the cached control connection and closes it.
    m_curl.reset();
    m_connected = false;
}

bool FTPClient::changeRemoteDir(const QString &absolutePath)
{
    if (hasControlCharacters(absolutePath)) {
        setFailure(CURLE_URL_MALFORMAT, QStringLiteral("Invalid directory name"));
        return false;
    }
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
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || hasControlCharacters(name)) {
        setFailure(CURLE_URL_MALFORMAT, QStringLiteral("Invalid file name"));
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
        setFailure(CURLE_URL_MALFORMAT, QStringLiteral("Invalid file name"));
        return false;
    }
    return perform(Operation::Upload, m_currentDir + name, nullptr, &data);
}

bool FTPClient::deleteRemoteFile(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || hasControlCharacters(name)) {
        setFailure(CURLE_URL_MALFORMAT, QStringLiteral("Invalid file name"));
        return false;
    }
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
        if (const auto m = unixLine.match(line); m.hasMatch()) {
            entry.isDirectory = m.captured(1) == QLatin1String("d");
            entry.name = m.captured(2);
            if (m.captured(1) == QLatin1String("l")) {
                const qsizetype arrow = entry.name.indexOf(QLatin1String(" -> "));
                if (arrow > 0)
                    entry.name.truncate(arrow);
            }
        } else if (const auto d = dosLine.match(line); d.hasMatch()) {
            entry.isDirectory = d.captured(1) == QLatin1String("<DIR>");
            entry.name = d.captured(2);
        } else {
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
    return fnmatch(pattern.toUtf8().constData(), name.toUtf8().constData(), 0) == 0;
}

} // namespace quorvel
