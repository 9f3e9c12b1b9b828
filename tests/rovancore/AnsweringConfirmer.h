#pragma once

#include "CertificateConfirmer.h"

#include <QStringList>

namespace quorvel::testing {

// Answers certificate questions as told and keeps the fingerprints it was asked about.
class AnsweringConfirmer final : public CertificateConfirmer
{
public:
    bool confirmCertificate(const QString &, int, const QString &fingerprint) override
    {
        asked.append(fingerprint);
        return answer;
    }
    bool answer = true;
    QStringList asked;
};

} // namespace quorvel::testing
