#pragma once

#include "RouterExchange.h"
#include "RouterTypes.h"

#include <QMutex>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>
#include <memory>

namespace quorvel {

class QVPreferences;
struct LoginAnswer;

// The web-interface login of one location: the outcome of the last login, the user's rights,
// the kind of login page and call-list download the router offers, and when a new login is
// due. The session ids and login times live in the location.
class QVSessionManager
{
public:
    QVSessionManager() = default;
    QVSessionManager(const QVSessionManager &) = delete;
    QVSessionManager &operator=(const QVSessionManager &) = delete;

    // The process-wide instance used by the phone-book transfer for the current location.
    static QVSessionManager &sharedInstance();

    // Makes sure the location has a usable session: reuses one younger than 550 seconds, holds
    // back while the router blocks logins, else logs in. Serialised per session manager; the
    // nested requests of a login (user list, TR-064 switch) come back here on the same thread.
    void currentSessionIDUsePreferences(const std::shared_ptr<QVPreferences> &location);

    int sessionResult() const { return m_sessionResult.load(); }
    quint32 userRights() const { return m_userRights.load(); }
    int luaType() const { return m_luaType.load(); }
    int csvType() const { return m_csvType.load(); }
    void setCsvType(int type) { m_csvType.store(type); }
    bool hasUserRights() const { return m_hasUserRights.load(); }
    // Seconds since the epoch until which logins are held back.
    double blockUntilTimeInterval() const { return m_blockUntil.load(); }
    QString errorMessage() const;
    QString hostName() const;
    QString passWord() const;
    std::shared_ptr<QVPreferences> currentPreferences() const;

    // Seconds since the epoch by the program's clock.
    static double now();

private:
    struct Credentials
    {
        QString hostName, userName, passWord;
        QString remoteHostName, remoteUserName, remotePassWord;
        int remotesslPort = 443;
        bool remoteAccess = false;
    };

    void updatedSessionID(const std::shared_ptr<QVPreferences> &location);
    int retrieveSessionIDForRequest(
        const std::shared_ptr<QVPreferences> &location, const QString &command, bool useLUA);
    RouterExchange::Request requestForSessionCommand(const QString &command, const QString &parameter) const;
    // The answer text; status, when given, receives the HTTP status (0 without an answer).
    QString startWithRequest(
        const std::shared_ptr<QVPreferences> &location, const RouterExchange::Request &request, int *status = nullptr);
    bool hasBlockTimeError(const LoginAnswer &page);
    void refuseEmptyPassword(const std::shared_ptr<QVPreferences> &location, bool remote);
    int handleSessionLoginOutput(const std::shared_ptr<QVPreferences> &location, const LoginAnswer &answer);
    void assignUserRights(const std::shared_ptr<QVPreferences> &location);
    void assignDefaultUserRights();
    Credentials credentials() const;

    QRecursiveMutex m_theLock;
    mutable QMutex m_fieldsMutex;
    Credentials m_credentials;
    std::weak_ptr<QVPreferences> m_currentPreferences;
    QString m_errorMessage;
    std::atomic<int> m_sessionResult { QVSessionNotTried };
    std::atomic<double> m_blockUntil { 0 };
    std::atomic<quint32> m_userRights { QVSessionRightBase };
    std::atomic<int> m_luaType { QVLuaTypeNone };
    std::atomic<int> m_csvType { QVCsvTypeUnknown };
    std::atomic<bool> m_hasUserRights { false };
    // The running login sequence found the newer login page answering with a login document.
    bool m_routerHasSessionIDs = false;
};

} // namespace quorvel
