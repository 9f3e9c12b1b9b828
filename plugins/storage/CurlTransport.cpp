// The storage plugin: the FTP client's connection over libcurl (and OpenSSL for the router's
// certificate), loaded when the router's storage is first used.
#include "FTPClient.h"
#include "FTPTransport.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <mutex>

// FTPClient's too-large reason shares libcurl's number, so the write-limit case in perform and
// CURLE_FILESIZE_EXCEEDED report the same code.
static_assert(int(quorvel::FTPFailureTooLarge) == int(CURLE_FILESIZE_EXCEEDED));
// The codes FTPClient reports without asking libcurl.
static_assert(int(CURLE_FAILED_INIT) == 2 && int(CURLE_URL_MALFORMAT) == 3);

namespace quorvel {

namespace {

// curl_global_init must run once before any handle is made and does not guard itself, so call_once
// runs it for the first transport only.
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

// libcurl calls this for each reply line on the control connection. The codes are the standard FTP
// replies: 220 is the greeting, 234 accepts TLS, and 331, 230 and 530 are login answers. Returning
// the full length lets libcurl go on; anything less would abort.
size_t onReplyLine(char *data, size_t size, size_t count, void *userdata)
{
    auto *trace = static_cast<ReplyTrace *>(userdata);
    const size_t length = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(length)).trimmed();
    // Lines shorter than a reply code are ignored and do not replace lastReply.
    if (line.size() >= 3) {
        const QByteArray code = line.left(3);
        if (code == "220")
            trace->greeted = true;
        else if (code == "234")
            trace->tlsAccepted = true;
        else if (code == "331" || code == "230" || code == "530")
            trace->loginStarted = true;
        // Reaching a later stage proves the greeting was passed, even when its 220 line was not
        // seen in this trace.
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

// Returning 0 instead of the length makes libcurl abort with a write error, and exceeded lets
// perform tell that case apart. With limit 1000 and 900 bytes held, a 200-byte chunk gives 1100
// and stops the transfer, while exactly 1000 bytes is accepted.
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

// Hands libcurl up to room bytes starting at offset, and returning 0 ends the upload. For 10 bytes
// at offset 8 with room 16, chunk is 2, and the next call returns 0.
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
    // Used only when it is exactly 32 bytes, the size of a raw SHA-256 digest.
    QByteArray pin;
    QByteArray host;
    // May be null or empty, and then no certificate can be accepted by the callback.
    const std::function<bool(const QByteArray &)> *accept = nullptr;
    // Set on every refusal, so perform can replace libcurl's TLS message.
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
    // A matching pin passes without the chain or name check, which lets the self-signed router
    // certificate through.
    if (check->pin.size() == 32 && X509_digest(certificate, EVP_sha256(), digest, &length) == 1 && length == 32
        && std::memcmp(digest, check->pin.constData(), 32) == 0)
        return 1;
    // A chain the system trusts passes only if the certificate also names the host, tried first as
    // an IP address and then as a DNS name.
    if (X509_verify_cert(context) == 1) {
        const bool named = X509_check_ip_asc(certificate, check->host.constData(), 0) == 1
                           || X509_check_host(certificate, check->host.constData(),
                                              static_cast<size_t>(check->host.size()), 0, nullptr)
                                  == 1;
        if (named)
            return 1;
    }
    // The last resort hands the certificate to the accept callback in DER form. The first i2d_X509
    // call only measures the length, and the second writes the bytes.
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
    // Marking the error as rejected makes the handshake fail with a verification error.
    X509_STORE_CTX_set_error(context, X509_V_ERR_CERT_REJECTED);
    check->rejected = true;
    return 0;
}

// libcurl calls this while it sets up the TLS context, so each handshake for this request uses
// verifyServerCertificate with this request's CertificateCheck.
CURLcode onSslContext(CURL *, void *sslContext, void *userdata)
{
    SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX *>(sslContext), verifyServerCertificate, userdata);
    return CURLE_OK;
}

// These libcurl codes mean the TLS stage failed, and perform maps them to FTPFailureTLS.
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

} // namespace

// The easy handle runs inside a multi handle of its own: the multi handle keeps the control
// connection between operations, and its short poll keeps libcurl's one-second waits on a
// data connection's set-up out of every transfer.
struct Curl
{
    CURLM *multi = nullptr;
    CURL *handle = nullptr;

    // Either init may fail and leave a null pointer; CurlTransport::perform checks both before
    // use.
    Curl() : multi(curl_multi_init()), handle(curl_easy_init()) {}
    ~Curl()
    {
        if (handle)
            curl_easy_cleanup(handle);
        if (multi)
            curl_multi_cleanup(multi);
    }

    // Drives the handle to completion and checks the cancel flag between polls of at most 20 ms,
    // so a cancel takes effect within about one poll. A cancelled run returns
    // CURLE_ABORTED_BY_CALLBACK, and any multi-interface error is reported as CURLE_FAILED_INIT.
    CURLcode perform(const std::atomic<bool> *cancelled)
    {
        if (curl_multi_add_handle(multi, handle) != CURLM_OK)
            return CURLE_FAILED_INIT;
        CURLcode result = CURLE_OK;
        int running = 1;
        while (running) {
            if (cancelled && cancelled->load()) {
                curl_multi_remove_handle(multi, handle);
                return CURLE_ABORTED_BY_CALLBACK;
            }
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
        // The transfer's own result comes from its DONE message; without one, result keeps the
        // value set above.
        while (CURLMsg *message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
                result = message->data.result;
        }
        // Removing the handle after every run lets the next perform add it again.
        curl_multi_remove_handle(multi, handle);
        return result;
    }
};

class CurlTransport final : public FTPTransport
{
public:
    CurlTransport() { ensureCurlGlobalInit(); }

    Outcome perform(const Request &request) override;

private:
    // Made on the first operation; dropping it sends QUIT on the control connection.
    std::unique_ptr<Curl> m_curl;
};

FTPTransport::Outcome CurlTransport::perform(const Request &request)
{
    if (!m_curl)
        m_curl = std::make_unique<Curl>();
    // The handles are made once per transport, so a failed init is reported on this and every
    // later call.
    if (!m_curl->handle || !m_curl->multi)
        return {CURLE_FAILED_INIT, QStringLiteral("FTP client could not be created")};
    CURL *h = m_curl->handle;
    // Reset keeps the live control connection, so later operations reuse the session.
    curl_easy_reset(h);

    ReplyTrace trace;
    CertificateCheck certificateCheck{request.pinnedCertificateSha256, request.host, request.acceptCertificate, false};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    UploadSource upload{request.sent, 0};
    // A negative limit becomes 0, so any received byte then exceeds it.
    const qint64 limit = std::max<qint64>(0, request.downloadLimit);
    ReceiveBuffer receiveBuffer{request.received, limit, false};
    // The timeout is at least 1 ms, and the second-based options below round it up: 2500 ms
    // becomes 3 s.
    const long timeoutMs = std::max(1L, request.timeoutMs);
    curl_slist *quote = nullptr;

    curl_easy_setopt(h, CURLOPT_URL, request.url.constData());
    // Only the ftp scheme is allowed, whatever the URL says.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    // Keeps libcurl's timeouts from raising signals in the process.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_USERNAME, request.user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, request.password.constData());
    // Sends one CWD to the whole directory path, then the command.
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(h, CURLOPT_FTPPORT, nullptr); // passive
    // The data connection goes to the control connection's address, not to the one in the PASV
    // reply.
    curl_easy_setopt(h, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onReplyLine);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &trace);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, (timeoutMs + 999) / 1000));
    // A transfer that stays below 1 byte per second for the timeout's length is dropped. Only
    // Connect also has an overall limit, so long transfers that keep moving are not cut off.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, (timeoutMs + 999) / 1000));
    if (request.operation == Operation::Connect)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
    if (request.explicitTLS) {
        curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        // The host name is checked with the certificate above; a pinned one need not carry it.
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &certificateCheck);
    }

    switch (request.operation) {
    case Operation::Connect:
    case Operation::ChangeDir:
        // No data is transferred; the operation is just the login and, for ChangeDir, the
        // directory change.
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
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.sent->size()));
        break;
    case Operation::Delete:
        // The quote command goes over the control connection, and with NOBODY no transfer follows
        // it.
        quote = curl_slist_append(quote, request.quoteCommand.constData());
        curl_easy_setopt(h, CURLOPT_QUOTE, quote);
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        break;
    }

    const CURLcode code = m_curl->perform(request.cancelled);
    // The handle outlives this call, so its pointers to this call's stack objects and to the freed
    // list are cleared before returning.
    curl_easy_setopt(h, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, nullptr);
    curl_slist_free_all(quote);
    if (code == CURLE_OK)
        return {};

    // Partial data is dropped, so the caller never gets a truncated file as the result.
    if (receiveBuffer.exceeded || code == CURLE_FILESIZE_EXCEEDED) {
        request.received->clear();
        return {FTPFailureTooLarge, QStringLiteral("The file is larger than the download limit of %1 bytes").arg(limit)};
    }
    QString text = QString::fromUtf8(errorBuffer).trimmed();
    // libcurl's message for a refused certificate is replaced by one that says whether a pin
    // existed.
    if (certificateCheck.rejected) {
        text = request.pinnedCertificateSha256.isEmpty()
                   ? QStringLiteral("The router's certificate has not been confirmed for this location yet")
                   : QStringLiteral("The router's certificate is not the one confirmed for this location");
    }
    if (text.isEmpty())
        text = QString::fromUtf8(curl_easy_strerror(code));
    // The server's last reply is appended unless the text already contains it.
    if (!trace.lastReply.isEmpty() && !text.contains(QString::fromLatin1(trace.lastReply)))
        text += QStringLiteral(" (") + QString::fromLatin1(trace.lastReply) + QLatin1Char(')');

    // Reasons are chosen in this order: libcurl's own code by default, then a refused login, a TLS
    // code, no greeting seen, and, for explicit TLS, a failure before any login reply, such as a
    // timeout right after AUTH TLS.
    int reason = code;
    if (code == CURLE_LOGIN_DENIED)
        reason = FTPFailureLogin;
    else if (isTlsError(code))
        reason = FTPFailureTLS;
    else if (!trace.greeted)
        reason = FTPFailureGreeting;
    else if (request.explicitTLS && !trace.loginStarted)
        reason = FTPFailureTLS;
    return {reason, text};
}

class StoragePluginRoot final : public QObject, public StoragePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuorvelStoragePlugin_iid)
    Q_INTERFACES(quorvel::StoragePlugin)

public:
    // Each transport gets its own handles and so its own control connection.
    std::unique_ptr<FTPTransport> createTransport() override { return std::make_unique<CurlTransport>(); }
};

} // namespace quorvel

#include "CurlTransport.moc"
