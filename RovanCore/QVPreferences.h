#pragma once

#include <QString>

#include <atomic>

namespace quorvel {

// One location: a router with everything needed to reach it and the per-location switches.
class QVPreferences
{
public:
    QVPreferences() = default;
    QVPreferences(const QVPreferences &) = delete;
    QVPreferences &operator=(const QVPreferences &) = delete;

    QString uid() const { return m_uid; }
    void setUid(const QString &uid) { m_uid = uid; }

    // Set once an error alert was shown for this location; cleared by a successful login and
    // at the normal end of a router command. Run-time only, never stored.
    bool errorMessageShown() const { return m_errorMessageShown.load(); }
    void setErrorMessageShown(bool shown) { m_errorMessageShown.store(shown); }

private:
    QString m_uid;
    std::atomic<bool> m_errorMessageShown{false};
};

} // namespace quorvel
