#pragma once

#include <QtGlobal>

#include <memory>

namespace quorvel {

class QVPreferences;

// What a location asks of its own login session: the rights the router gave, after a fresh login
// when one is due. The session (a layer above the locations) implements it, so the location can
// ask without knowing the session.
class LocationSession
{
public:
    virtual ~LocationSession() = default;

    virtual quint32 userRights() const = 0;
    virtual void currentSessionIDUsePreferences(const std::shared_ptr<QVPreferences> &location) = 0;
    // A command of the location met a certificate refused as changed, or one put to the user
    // and not confirmed yet; or it was answered, so no certificate stands in the way.
    virtual void noteCertificateRefused(bool changed) = 0;
    virtual void noteCertificateAccepted() = 0;
};

} // namespace quorvel
