#pragma once

#include "CertificateConfirmer.h"

namespace quorvel {

// A modal question box showing the certificate's fingerprint; "Yes" trusts it.
class MessageBoxCertificateConfirmer final : public CertificateConfirmer
{
public:
    bool confirmCertificate(const QString &host, int port, const QString &fingerprint) override;
};

} // namespace quorvel
