/*
 * Serves HTTP Digest authentication with MD5 and also decodes Basic credentials. challenge() makes
 * a random nonce and keeps the 64 newest. verify() parses the Authorization header and checks
 * realm and uri. It then looks up the password, recomputes the expected response and accepts only
 * if the nonce is still kept. Right credentials with an unknown nonce give Stale, so the caller
 * can send a fresh challenge.
 */
#include "DigestAuth.h"

#include <QCryptographicHash>
#include <QMap>
#include <QRandomGenerator>

namespace quorvel::fakebox {

namespace {

// Older nonces drop out, and logins that use them come back Stale.
constexpr qsizetype kLiveNonces = 64;

QByteArray md5Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// Splits 'a="x, y", b=z' into its parameters.
QMap<QByteArray, QByteArray> parseParameters(const QByteArray &text)
{
    // Keys are lowercased. Quoted values may hold commas and backslash escapes. Unquoted values
    // end at the next comma and are trimmed. A repeated key keeps its last value.
    QMap<QByteArray, QByteArray> out;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ','))
            ++i;
        const qsizetype eq = text.indexOf('=', i);
        if (eq < 0)
            break;
        const QByteArray key = text.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        QByteArray value;
        if (i < text.size() && text[i] == '"') {
            ++i;
            while (i < text.size() && text[i] != '"') {
                if (text[i] == '\\' && i + 1 < text.size())
                    ++i;
                value += text[i++];
            }
            // Skips the closing quote. An unterminated quote just runs to the end.
            ++i;
        } else {
            const qsizetype comma = text.indexOf(',', i);
            const qsizetype end = comma < 0 ? text.size() : comma;
            value = text.mid(i, end - i).trimmed();
            i = end;
        }
        out.insert(key, value);
    }
    return out;
}

} // namespace

DigestAuth::DigestAuth(QByteArray realm)
    : m_realm(std::move(realm))
{
}

QByteArray DigestAuth::challenge(bool stale)
{
    // Four random quint32 words fill 16 bytes, which become 32 uppercase hex characters.
    QByteArray nonce(16, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(nonce.data()), 4);
    nonce = nonce.toHex().toUpper();
    m_nonces.append(nonce);
    while (m_nonces.size() > kLiveNonces)
        m_nonces.removeFirst();
    return "Digest realm=\"" + m_realm + "\", nonce=\"" + nonce + "\", algorithm=MD5, qop=\"auth\""
           + (stale ? ", stale=true" : "");
}

DigestAuth::Outcome DigestAuth::verify(const HttpRequest &request, const PasswordLookup &lookup, QString *user) const
{
    const QByteArray header = request.header("Authorization");
    // Missing, as opposed to Refused, marks a request that sent no Digest header at all.
    if (!header.startsWith("Digest "))
        return Outcome::Missing;
    const auto p = parseParameters(header.mid(7));
    const QByteArray nonce = p.value("nonce");
    if (nonce.isEmpty() || p.value("realm") != m_realm)
        return Outcome::Refused;
    // The uri must equal the request target byte for byte.
    if (p.value("uri") != request.target)
        return Outcome::Refused;
    const QString name = QString::fromUtf8(p.value("username"));
    QString password;
    if (!lookup(name, &password))
        return Outcome::Refused;
    // HA1 uses the username bytes as sent and the password in UTF-8; HA2 is method:uri.
    const QByteArray ha1 = md5Hex(p.value("username") + ':' + m_realm + ':' + password.toUtf8());
    const QByteArray ha2 = md5Hex(request.method + ':' + p.value("uri"));
    const QByteArray qop = p.value("qop");
    QByteArray expected;
    // Without qop the short form is used. "auth" adds nc and cnonce, and any other qop is refused.
    if (qop.isEmpty())
        expected = md5Hex(ha1 + ':' + nonce + ':' + ha2);
    else if (qop == "auth")
        expected = md5Hex(ha1 + ':' + nonce + ':' + p.value("nc") + ':' + p.value("cnonce") + ":auth:" + ha2);
    else
        return Outcome::Refused;
    // The response is lowercased to match md5Hex's lowercase output. The nonce is checked only
    // after this, so wrong credentials with an unknown nonce give Refused, not Stale.
    if (expected != p.value("response").toLower())
        return Outcome::Refused;
    // Right credentials for a nonce this server did not hand out (or no longer keeps), e.g. one
    // a client cached from an earlier run.
    if (!m_nonces.contains(nonce))
        return Outcome::Stale;
    if (user)
        *user = name;
    return Outcome::Accepted;
}

bool DigestAuth::basicCredentials(const HttpRequest &request, QString *user, QString *password)
{
    const QByteArray header = request.header("Authorization");
    if (!header.startsWith("Basic "))
        return false;
    // The split is at the first colon, so a password may contain colons. user and password must be
    // non-null.
    const QByteArray decoded = QByteArray::fromBase64(header.mid(6).trimmed());
    const qsizetype colon = decoded.indexOf(':');
    if (colon < 0)
        return false;
    // Clients encode the pair as ISO 8859-1.
    *user = QString::fromLatin1(decoded.left(colon));
    *password = QString::fromLatin1(decoded.mid(colon + 1));
    return true;
}

} // namespace quorvel::fakebox
