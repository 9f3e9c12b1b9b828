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

// libgcrypt is in every process on the session bus already (the bus library's systemd helper
// links it): its big numbers and block cipher cost no further library.
#include <gcrypt.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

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

void wipe(void *bytes, size_t size)
{
    volatile auto *cleared = static_cast<volatile unsigned char *>(bytes);
    while (size--)
        *cleared++ = 0;
}

// Wipes the bytes an array holds (shared with its copies) when it goes; declared after the array.
class WipedBytes
{
public:
    explicit WipedBytes(const QByteArray &bytes) : m_bytes(bytes) {}
    ~WipedBytes()
    {
        if (!m_bytes.isEmpty())
            wipe(const_cast<char *>(m_bytes.constData()), size_t(m_bytes.size()));
    }
    WipedBytes(const WipedBytes &) = delete;
    WipedBytes &operator=(const WipedBytes &) = delete;

private:
    const QByteArray &m_bytes;
};

struct MpiFree
{
    void operator()(gcry_mpi_t number) const { gcry_mpi_release(number); }
};
using Mpi = std::unique_ptr<std::remove_pointer_t<gcry_mpi_t>, MpiFree>;

// The second Oakley group's prime (RFC 2409, 6.2); its generator is 2.
constexpr char kOakley1024[] = "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
                               "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
                               "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";

// The library is set up once per process, as the secret service's client library does it.
bool cryptoReady()
{
    static const bool ready = [] {
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P))
            return true;
        if (!gcry_check_version(nullptr))
            return false;
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    return ready;
}

Mpi fromBytes(const QByteArray &bytes)
{
    gcry_mpi_t number = nullptr;
    if (gcry_mpi_scan(&number, GCRYMPI_FMT_USG, bytes.constData(), size_t(bytes.size()), nullptr) != 0)
        return nullptr;
    return Mpi(number);
}

// The number as big-endian bytes, at least length long (leading zeros).
QByteArray toBytes(gcry_mpi_t number, int length = 0)
{
    size_t written = 0;
    QByteArray bytes(std::max<int>(length, int((gcry_mpi_get_nbits(number) + 7) / 8)), '\0');
    const size_t size = size_t(bytes.size());
    if (gcry_mpi_print(GCRYMPI_FMT_USG, reinterpret_cast<unsigned char *>(bytes.data()), size, &written, number) != 0)
        return {};
    if (written < size) {
        // Printed at the front: move it to the end behind zeros.
        std::memmove(bytes.data() + (size - written), bytes.constData(), written);
        std::memset(bytes.data(), 0, size - written);
    }
    return bytes;
}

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
    {
        gcry_mpi_t prime = nullptr;
        if (!cryptoReady() || gcry_mpi_scan(&prime, GCRYMPI_FMT_HEX, kOakley1024, 0, nullptr) != 0)
            return;
        m_prime.reset(prime);
        // The private exponent from the system's generator, as long as the group's prime.
        QByteArray random(kGroupBytes, '\0');
        const WipedBytes wipedRandom(random);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), kGroupBytes / 4);
        m_private = fromBytes(random);
        // As the secret service's client library keeps it: the secret exponent goes the
        // library's side-channel-safe ways.
        if (m_private)
            gcry_mpi_set_flag(m_private.get(), GCRYMPI_FLAG_SECURE);
        m_public.reset(gcry_mpi_new(0));
        Mpi generator(gcry_mpi_set_ui(nullptr, 2));
        if (!m_private || !m_public || !generator)
            return;
        gcry_mpi_powm(m_public.get(), generator.get(), m_private.get(), m_prime.get());
        m_ready = true;
    }
    ~KeyAgreement()
    {
        // Overwritten before it goes back to the heap.
        if (m_private)
            gcry_mpi_set_ui(m_private.get(), 0);
    }
    KeyAgreement(const KeyAgreement &) = delete;
    KeyAgreement &operator=(const KeyAgreement &) = delete;

    bool isReady() const { return m_ready; }

    QByteArray publicKey() const { return toBytes(m_public.get()); }

    // The AES key both sides derive; empty when the service's half is not a proper one.
    QByteArray sharedKey(const QByteArray &servicePublic) const
    {
        const Mpi other = fromBytes(servicePublic);
        const Mpi limit(gcry_mpi_new(0));
        const Mpi shared(gcry_mpi_snew(0));
        if (!other || !limit || !shared)
            return {};
        gcry_mpi_sub_ui(limit.get(), m_prime.get(), 1);
        // 1 < y < p - 1: the halves that would give away the secret are refused.
        if (gcry_mpi_cmp_ui(other.get(), 1) <= 0 || gcry_mpi_cmp(other.get(), limit.get()) >= 0)
            return {};
        gcry_mpi_powm(shared.get(), other.get(), m_private.get(), m_prime.get());
        // Both sides digest the secret at the prime's full length, leading zeros included.
        const QByteArray bytes = toBytes(shared.get(), kGroupBytes);
        const WipedBytes wipedBytes(bytes);
        gcry_mpi_set_ui(shared.get(), 0);
        return bytes.size() == kGroupBytes ? sessionKey(bytes) : QByteArray();
    }

private:
    Mpi m_prime;
    Mpi m_private;
    Mpi m_public;
    bool m_ready = false;
};

// The secret in clear; empty with ok false when it does not decrypt to a properly padded text.
QByteArray decrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &cipherText, bool &ok)
{
    constexpr int block = 16;
    ok = false;
    if (key.size() != kKeyBytes || iv.size() != block || cipherText.isEmpty() || cipherText.size() % block != 0)
        return {};
    gcry_cipher_hd_t cipher = nullptr;
    if (gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_CBC, 0) != 0)
        return {};
    QByteArray plain(cipherText.size(), '\0');
    const bool decrypted = gcry_cipher_setkey(cipher, key.constData(), size_t(key.size())) == 0
        && gcry_cipher_setiv(cipher, iv.constData(), size_t(iv.size())) == 0
        && gcry_cipher_decrypt(cipher, plain.data(), size_t(plain.size()), cipherText.constData(),
               size_t(cipherText.size())) == 0;
    gcry_cipher_close(cipher);
    const int padding = decrypted ? static_cast<unsigned char>(plain.back()) : 0;
    bool padded = padding >= 1 && padding <= block;
    for (int i = 1; padded && i <= padding; ++i)
        padded = static_cast<unsigned char>(plain.at(plain.size() - i)) == padding;
    if (!padded) {
        wipe(plain.data(), size_t(plain.size()));
        return {};
    }
    QByteArray secret = plain.left(plain.size() - padding);
    wipe(plain.data(), size_t(plain.size()));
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

Result<QString> SecretServiceRead::readOpenPassword(
    const QString &service, const QString &account, int timeoutMs, bool *storedNowhere)
{
    if (storedNowhere)
        *storedNowhere = false;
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
    const Error notHere{Keyring::NotFound, action % QStringLiteral(": no such item.")};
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
    if (open.isEmpty()) {
        if (storedNowhere)
            *storedNowhere = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(1)).isEmpty();
        return notHere;
    }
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
