#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace quorvel::fakebox {

// A key pair and a self-signed certificate made on the spot, as the router makes its own for
// remote access. Each call gives a new identity.
struct SelfSignedCertificate
{
    QSslCertificate certificate;
    QSslKey key;

    // commonName also goes into the subject alternative names (as IP address when it is one).
    static SelfSignedCertificate generate(const QString &commonName, QString *error);
    bool isNull() const { return certificate.isNull() || key.isNull(); }
    // SHA-256 of the DER certificate as "AB:CD:...", the form browsers show.
    QString sha256Fingerprint() const;
};

} // namespace quorvel::fakebox
