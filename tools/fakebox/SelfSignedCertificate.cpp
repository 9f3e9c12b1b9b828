/*
 * Builds a fresh P-256 key and a self-signed X.509 v3 certificate with OpenSSL, then hands both to
 * Qt as PEM text. Owned wraps the OpenSSL objects in unique_ptr with Free as deleter, so every
 * early return in generate releases them. When a step fails, generate returns a null identity and,
 * if given an error pointer, writes a message naming the step.
 */
#include "SelfSignedCertificate.h"

#include <QHostAddress>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace quorvel::fakebox {

namespace {

// One overload per OpenSSL type, so a single deleter type serves every Owned<T>.
struct Free
{
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(BIO *p) const { BIO_free(p); }
    void operator()(X509_EXTENSION *p) const { X509_EXTENSION_free(p); }
};

template<typename T>
using Owned = std::unique_ptr<T, Free>;

// The data pointer points into the BIO's own buffer, and QByteArray copies it, so the result stays
// valid after the BIO is freed.
QByteArray bioText(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

bool addExtension(X509 *cert, int nid, const QByteArray &value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Both issuer and subject are the certificate itself, as a self-signed certificate needs when
    // extensions refer to its issuer.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // Parses the textual value, such as "critical,CA:FALSE", into an extension and gives null when
    // it cannot be parsed.
    Owned<X509_EXTENSION> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.constData()));
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

} // namespace

SelfSignedCertificate SelfSignedCertificate::generate(const QString &commonName, QString *error)
{
    auto failed = [error](const char *what) {
        if (error)
            *error = QStringLiteral("certificate: ") + QLatin1String(what);
        return SelfSignedCertificate();
    };

    Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
    if (!key)
        return failed("key generation failed");
    Owned<X509> cert(X509_new());
    if (!cert)
        return failed("out of memory");
    // The version field counts from zero, so 2 marks an X.509 v3 certificate, which the extensions
    // require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // The serial is read as a signed DER integer, so the top bit is cleared; a first byte of 0xC3
    // becomes 0x43.
    serial[0] &= 0x7F; // positive
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Starting one hour in the past means a client whose clock runs up to an hour behind still
    // sees the certificate as valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());

    const QByteArray cn = commonName.toUtf8();
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("FakeBox"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.constData()), -1,
                               -1, 0);
    // Issuer equal to subject is what makes the certificate self-signed.
    X509_set_issuer_name(cert.get(), name);
    const bool isAddress = !QHostAddress(commonName).isNull();
    const QByteArray san = (isAddress ? "IP:" : "DNS:") + cn + ",DNS:fritz.box";
    if (!addExtension(cert.get(), NID_subject_alt_name, san)
        || !addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE"))
        return failed("extensions failed");
    // Signing comes last because any later change to the certificate would break the signature.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
        return failed("signing failed");

    Owned<BIO> certBio(BIO_new(BIO_s_mem()));
    Owned<BIO> keyBio(BIO_new(BIO_s_mem()));
    // The private key is written without a cipher, so Qt can load it without a passphrase.
    if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert.get()) != 1
        || PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return failed("PEM encoding failed");

    SelfSignedCertificate out;
    out.certificate = QSslCertificate(bioText(certBio.get()), QSsl::Pem);
    out.key = QSslKey(bioText(keyBio.get()), QSsl::Ec, QSsl::Pem);
    // Qt parses the PEM again, and a certificate or key it rejects yields a null identity.
    if (out.isNull())
        return failed("Qt did not accept the generated identity");
    return out;
}

QString SelfSignedCertificate::sha256Fingerprint() const
{
    // Hashes the DER form and joins uppercase hex bytes with colons.
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

} // namespace quorvel::fakebox
