#pragma once

#include "HttpMessage.h"

#include <QStringList>

#include <functional>

namespace quorvel::fakebox {

// Server side of HTTP Digest authentication (RFC 7616 with MD5, qop "auth" or none), as the
// router's TR-064 service asks for it.
class DigestAuth
{
public:
    explicit DigestAuth(QByteArray realm);

    // A "WWW-Authenticate" value with a fresh nonce; stale tells the client that its
    // credentials were right but the nonce is no longer valid, so it retries without asking.
    QByteArray challenge(bool stale = false);

    enum class Outcome { Missing, Refused, Stale, Accepted };
    using PasswordLookup = std::function<bool(const QString &user, QString *password)>;
    // Checks the request's Authorization header; the accepted user name goes to *user.
    Outcome verify(const HttpRequest &request, const PasswordLookup &lookup, QString *user) const;

    // "Basic" credentials of a request, for the HTTPS listener.
    static bool basicCredentials(const HttpRequest &request, QString *user, QString *password);

private:
    QByteArray m_realm;
    QList<QByteArray> m_nonces;
};

} // namespace quorvel::fakebox
