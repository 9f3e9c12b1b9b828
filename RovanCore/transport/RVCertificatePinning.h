#pragma once

#include <QSslCertificate>
#include <QString>

#include <memory>

namespace quorvel {

class CertificateConfirmer;
class QVPreferences;

// Trust for the router's self-signed certificate: the user confirms its SHA-256 fingerprint on
// first contact, the location keeps it, and any other certificate is refused afterwards.
class RVCertificatePinning
{
public:
    // Where first-contact questions go. Without a confirmer an unknown certificate is refused.
    // The caller keeps ownership.
    static void setConfirmer(CertificateConfirmer *confirmer);
    static CertificateConfirmer *confirmer();

    // Colon-separated upper-case hexadecimal SHA-256 of the certificate.
    static QString fingerprint(const QSslCertificate &certificate);

    // Called for a certificate the system does not trust: true when it is the one pinned for
    // the location, or the user confirmed it now (it is then pinned and saved). Off the main
    // thread the question is asked without waiting and this exchange is refused.
    // With waitForAnswer a worker waits for the user's answer instead (for a worker that holds
    // no lock the main thread may want, such as a storage transfer), so that its exchange goes
    // on once the certificate is confirmed.
    static bool acceptCertificate(const std::shared_ptr<QVPreferences> &location, const QString &host, int port,
        const QSslCertificate &certificate, bool waitForAnswer = false);
};

} // namespace quorvel
