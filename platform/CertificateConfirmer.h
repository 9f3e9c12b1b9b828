#pragma once

#include <QString>

namespace quorvel {

// Asks the user whether to trust a server certificate seen for the first time. The
// application installs a message box; tests install an answering double. Called on the main
// thread only.
class CertificateConfirmer
{
public:
    virtual ~CertificateConfirmer() = default;
    // host and port of the server, fingerprint as colon-separated upper-case hexadecimal pairs.
    virtual bool confirmCertificate(const QString &host, int port, const QString &fingerprint) = 0;
};

} // namespace quorvel
