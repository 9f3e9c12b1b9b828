#include "SecretServiceRead.h"

#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringBuilder>

// The block cipher's own functions: the high-level ones of OpenSSL 3 load its providers and its
// configuration file first, which is most of the work for a single short secret.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/aes.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <memory>

Q_LOGGING_CATEGORY(lcSecretRead, "quorvel.keyring")

namespace quorvel {

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
// Diffie-Hellman in the second Oakley group, the key digested by HKDF-SHA256, the secret sent
// in AES-128-CBC: the transfer libsecret itself asks for. The secret is never asked for in clear.
const QString kAlgorithm = QStringLiteral("dh-ietf1024-sha256-aes128-cbc-pkcs7");
constexpr int kGroupBytes = 128;
constexpr int kKeyBytes = 16;

// Wipes the bytes an array holds (shared with its copies) when it goes; declared after the array.
class WipedBytes
{
public:
    explicit WipedBytes(const QByteArray &bytes) : m_bytes(bytes) {}
    ~WipedBytes()
    {
        if (!m_bytes.isEmpty())
            OPENSSL_cleanse(const_cast<char *>(m_bytes.constData()), size_t(m_bytes.size()));
    }
    WipedBytes(const WipedBytes &) = delete;
    WipedBytes &operator=(const WipedBytes &) = delete;

private:
    const QByteArray &m_bytes;
};

struct BnFree
{
    void operator()(BIGNUM *number) const { BN_clear_free(number); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
struct BnCtxFree
{
    void operator()(BN_CTX *context) const { BN_CTX_free(context); }
};

// HKDF (RFC 5869) with SHA-256, no salt and no info: the first kKeyBytes of its output.
QByteArray sessionKey(const QByteArray &sharedSecret)
{
    const QByteArray prk = QMessageAuthenticationCode::hash(
        sharedSecret, QByteArray(32, '\0'), QCryptographicHash::Sha256);
    const WipedBytes wipedPrk(prk);
    const QByteArray okm = QMessageAuthenticationCode::hash(QByteArray(1, '\x01'), prk, QCryptographicHash::Sha256);
    const WipedBytes wipedOkm(okm);
    return okm.left(kKeyBytes);
}

// The client's half of the key agreement, then the shared key from the service's half.
class KeyAgreement
{
public:
    KeyAgreement()
        : m_context(BN_CTX_new())
        , m_prime(BN_get_rfc2409_prime_1024(nullptr))
        , m_generator(BN_new())
        , m_private(BN_new())
        , m_public(BN_new())
    {
        if (!m_context || !m_prime || !m_generator || !m_private || !m_public || !BN_set_word(m_generator.get(), 2))
            return;
        // The private exponent from the system's generator, as long as the group's prime.
        QByteArray random(kGroupBytes, '\0');
        const WipedBytes wipedRandom(random);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), kGroupBytes / 4);
        if (!BN_bin2bn(reinterpret_cast<const unsigned char *>(random.constData()), kGroupBytes, m_private.get())
            || !BN_mod_exp_mont_consttime(m_public.get(), m_generator.get(), m_private.get(), m_prime.get(),
                m_context.get(), nullptr))
            return;
        m_ready = true;
    }

    bool isReady() const { return m_ready; }

    QByteArray publicKey() const
    {
        QByteArray bytes(BN_num_bytes(m_public.get()), '\0');
        BN_bn2bin(m_public.get(), reinterpret_cast<unsigned char *>(bytes.data()));
        return bytes;
    }

    // The AES key both sides derive; empty when the service's half is not a proper one.
    QByteArray sharedKey(const QByteArray &servicePublic) const
    {
        Bn other(BN_bin2bn(reinterpret_cast<const unsigned char *>(servicePublic.constData()),
            int(servicePublic.size()), nullptr));
        Bn limit(BN_dup(m_prime.get()));
        Bn shared(BN_new());
        // 1 < y < p - 1: the halves that would give away the secret are refused.
        if (!other || !limit || !shared || !BN_sub_word(limit.get(), 1) || BN_cmp(other.get(), BN_value_one()) <= 0
            || BN_cmp(other.get(), limit.get()) >= 0)
            return {};
        if (!BN_mod_exp_mont_consttime(shared.get(), other.get(), m_private.get(), m_prime.get(), m_context.get(), nullptr))
            return {};
        // Both sides digest the secret at the prime's full length, leading zeros included.
        QByteArray bytes(kGroupBytes, '\0');
        const WipedBytes wipedBytes(bytes);
        if (BN_bn2binpad(shared.get(), reinterpret_cast<unsigned char *>(bytes.data()), kGroupBytes) != kGroupBytes)
            return {};
        return sessionKey(bytes);
    }

private:
    std::unique_ptr<BN_CTX, BnCtxFree> m_context;
    Bn m_prime;
    Bn m_generator;
    Bn m_private;
    Bn m_public;
    bool m_ready = false;
};

// The secret in clear; empty with ok false when it does not decrypt to a properly padded text.
QByteArray decrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &cipherText, bool &ok)
{
    ok = false;
    if (key.size() != kKeyBytes || iv.size() != AES_BLOCK_SIZE || cipherText.isEmpty()
        || cipherText.size() % AES_BLOCK_SIZE != 0)
        return {};
    AES_KEY schedule;
    if (AES_set_decrypt_key(reinterpret_cast<const unsigned char *>(key.constData()), kKeyBytes * 8, &schedule) != 0)
        return {};
    QByteArray chain = iv;
    QByteArray plain(cipherText.size(), '\0');
    AES_cbc_encrypt(reinterpret_cast<const unsigned char *>(cipherText.constData()),
        reinterpret_cast<unsigned char *>(plain.data()), size_t(cipherText.size()), &schedule,
        reinterpret_cast<unsigned char *>(chain.data()), AES_DECRYPT);
    OPENSSL_cleanse(&schedule, sizeof schedule);
    const int padding = static_cast<unsigned char>(plain.back());
    bool padded = padding >= 1 && padding <= AES_BLOCK_SIZE;
    for (int i = 1; padded && i <= padding; ++i)
        padded = static_cast<unsigned char>(plain.at(plain.size() - i)) == padding;
    if (!padded) {
        OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        return {};
    }
    QByteArray secret = plain.left(plain.size() - padding);
    OPENSSL_cleanse(plain.data(), size_t(plain.size()));
    ok = true;
    return secret;
}

QDBusMessage call(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments,
    int timeoutMs)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, timeoutMs);
}

bool answered(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Whether a failed call means that nobody answered in time (rather than no such service).
bool timedOut(const QDBusMessage &reply)
{
    const QDBusError::ErrorType type = QDBusError(reply).type();
    return type == QDBusError::NoReply || type == QDBusError::Timeout || type == QDBusError::TimedOut;
}

// The session ends with the read, whatever came of it.
class OpenedSession
{
public:
    explicit OpenedSession(QString path) : m_path(std::move(path)) {}
    ~OpenedSession()
    {
        if (!m_path.isEmpty() && m_path != QLatin1String("/"))
            QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
                kService, m_path, QStringLiteral("org.freedesktop.Secret.Session"), QStringLiteral("Close")));
    }
    OpenedSession(const OpenedSession &) = delete;
    OpenedSession &operator=(const OpenedSession &) = delete;

    const QString &path() const { return m_path; }

private:
    QString m_path;
};

} // namespace

Result<QString> SecretServiceRead::readOpenPassword(const QString &service, const QString &account, int timeoutMs)
{
    const QString action = QStringLiteral("Reading the password of ") % service;
    const auto unavailable = [&] {
        const Error error{Keyring::Unavailable, action % QStringLiteral(": the secret service did not answer.")};
        qCWarning(lcSecretRead).noquote() << error.message;
        return error;
    };
    const auto failed = [&](const QString &why) {
        const Error error{Keyring::Failed, action % QStringLiteral(": ") % why};
        qCWarning(lcSecretRead).noquote() << error.message;
        return error;
    };
    const Error notHere{Keyring::NotFound, action % QStringLiteral(": no open item.")};
    if (!QDBusConnection::sessionBus().isConnected())
        return notHere;
    static const bool registered = [] {
        qDBusRegisterMetaType<QMap<QString, QString>>();
        qDBusRegisterMetaType<QList<QDBusObjectPath>>();
        return true;
    }();
    Q_UNUSED(registered);

    // The attributes under which the keyring plugin (QtKeychain) keeps its items.
    const QMap<QString, QString> attributes{
        {QStringLiteral("user"), account},
        {QStringLiteral("server"), service},
    };
    const QDBusMessage found = call(kServicePath, kServiceInterface, QStringLiteral("SearchItems"),
        {QVariant::fromValue(attributes)}, timeoutMs);
    if (!answered(found))
        return timedOut(found) ? unavailable() : notHere;
    if (found.arguments().size() != 2)
        return failed(QStringLiteral("the secret service's answer cannot be read."));
    const QList<QDBusObjectPath> open = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(0));
    if (open.isEmpty())
        return notHere;
    const QString item = open.constFirst().path();

    KeyAgreement agreement;
    if (!agreement.isReady())
        return failed(QStringLiteral("no key for the encrypted session."));
    const QDBusMessage opened = call(kServicePath, kServiceInterface, QStringLiteral("OpenSession"),
        {kAlgorithm, QVariant::fromValue(QDBusVariant(agreement.publicKey()))}, timeoutMs);
    if (!answered(opened)) {
        if (timedOut(opened))
            return unavailable();
        // Never read in clear instead.
        return Error{Keyring::Unavailable, action % QStringLiteral(": the secret service offers no encrypted session (")
                % opened.errorMessage() % QStringLiteral(").")};
    }
    if (opened.arguments().size() != 2)
        return failed(QStringLiteral("the secret service's answer cannot be read."));
    const OpenedSession session(qdbus_cast<QDBusObjectPath>(opened.arguments().at(1)).path());
    const QByteArray key
        = agreement.sharedKey(qdbus_cast<QDBusVariant>(opened.arguments().at(0)).variant().toByteArray());
    const WipedBytes wipedKey(key);
    if (key.isEmpty() || session.path().isEmpty() || session.path() == QLatin1String("/"))
        return failed(QStringLiteral("the encrypted session could not be agreed."));

    const QDBusMessage secret = call(item, kItemInterface, QStringLiteral("GetSecret"),
        {QVariant::fromValue(QDBusObjectPath(session.path()))}, timeoutMs);
    if (!answered(secret)) {
        if (timedOut(secret))
            return unavailable();
        // Locked or gone since the search: the keyring plugin's way asks to open it.
        return notHere;
    }
    // (o session, ay parameters, ay value, s content type)
    QDBusObjectPath secretSession;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
    if (secret.arguments().size() != 1)
        return failed(QStringLiteral("the secret service's answer cannot be read."));
    {
        const QDBusArgument structure = qvariant_cast<QDBusArgument>(secret.arguments().constFirst());
        structure.beginStructure();
        structure >> secretSession >> parameters >> value >> contentType;
        structure.endStructure();
    }
    const WipedBytes wipedValue(value);
    bool ok = false;
    const QByteArray plain = decrypt(key, parameters, value, ok);
    const WipedBytes wipedPlain(plain);
    if (!ok)
        return failed(QStringLiteral("the secret did not decrypt."));

    // QtKeychain keeps a password given as bytes in Base64, and says so in the item's "type".
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, item, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({kItemInterface, QStringLiteral("Attributes")});
    const QDBusMessage stored = QDBusConnection::sessionBus().call(get, QDBus::Block, timeoutMs);
    if (!answered(stored))
        return timedOut(stored) ? unavailable() : failed(QStringLiteral("the item's attributes cannot be read."));
    if (stored.arguments().isEmpty())
        return failed(QStringLiteral("the secret service's answer cannot be read."));
    const QMap<QString, QString> itemAttributes
        = qdbus_cast<QMap<QString, QString>>(qdbus_cast<QDBusVariant>(stored.arguments().constFirst()).variant());
    if (itemAttributes.value(QStringLiteral("type")) == QLatin1String("base64")) {
        const auto decoded = QByteArray::fromBase64Encoding(plain, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return failed(QStringLiteral("the stored secret is not in its stored form."));
        const WipedBytes wipedDecoded(*decoded);
        return QString::fromUtf8(*decoded);
    }
    return QString::fromUtf8(plain);
}

} // namespace quorvel
