#pragma once

#include "DigestAuth.h"
#include "HttpMessage.h"

#include <QMap>

namespace quorvel::fakebox {

class FakeBox;

// The router's TR-064 SOAP control points used by clients ("x_voip", "wlanconfig1",
// "wlanconfig2") behind HTTP Digest authentication.
class Tr064Service
{
public:
    explicit Tr064Service(FakeBox &box);

    // controlPath is the request path without a "/tr064" prefix; remote: over HTTPS.
    HttpResponse handle(const HttpRequest &request, const QString &controlPath, bool remote);
    HttpResponse unauthorized(bool stale = false);

    void setFault(const QString &action, const QString &code, const QString &description);
    void clearFaults() { m_faults.clear(); }

    static QByteArray faultEnvelope(const QString &code, const QString &description);
    static QByteArray responseEnvelope(const QString &service, const QString &action);

private:
    HttpResponse fault(const QString &code, const QString &description) const;
    bool passwordFor(const QString &user, QString *password) const;
    static bool allowed(bool remote, const QString &level);

    FakeBox &m_box;
    DigestAuth m_digest;
    QMap<QString, std::pair<QString, QString>> m_faults;
};

} // namespace quorvel::fakebox
