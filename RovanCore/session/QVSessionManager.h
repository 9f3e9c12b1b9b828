#pragma once

#include "LocationSession.h"
#include "LoginAnswer.h"
#include "LoginSteps.h"
#include "RouterExchange.h"
#include "RouterTypes.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class QVPreferences;

// The web-interface login of one location: the outcome of the last login, the user's rights,
// the kind of login page and call-list download the router offers, and when a new login is
// due. The session ids and login times live in the location.
class QVSessionManager : public LocationSession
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
    void currentSessionIDUsePreferences(const std::shared_ptr<QVPreferences> &location) override;

    int sessionResult() const { return m_sessionResult.load(); }
    quint32 userRights() const override { return m_userRights.load(); }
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

    // Whether the router refused the password the location holds now. No login is made with a
    // refused password until it changes or the refusal is cleared.
    bool isPasswordRefused(const QVPreferences &location) const;
    // Forgets a refused password, so that the next request logs in with it once more: for
    // "Check connection", choosing the location again and reconnecting.
    void clearRefusedPassword();
    // Whole seconds until the router takes the next login; 0 when it does not hold logins back.
    int blockSecondsLeft() const;
    // The answer to the last login was no login document ("the router's answer could not be
    // read"), which says nothing about the password.
    bool loginAnswerUnreadable() const { return m_loginAnswerUnreadable.load(); }
    // Asks the router whether the location's session still holds: false when it answers with
    // the empty session id, true when it confirms the id, nothing when it cannot tell (firmware
    // without the login page, no session, no readable answer).
    std::optional<bool> sessionStillValid(const std::shared_ptr<QVPreferences> &location);
    // The last login failed because the router showed another certificate than the one pinned
    // for the location: the connection was refused as one that could be intercepted.
    bool certificateChanged() const { return m_certificateChanged.load(); }
    // The last login met a certificate not confirmed yet: it was put to the user, and the
    // connection waits for the answer. Neither this nor a changed one is a silent router.
    bool certificateUnconfirmed() const { return m_certificateUnconfirmed.load(); }
    // A command of the session (not its login) met a changed or an unconfirmed certificate: the
    // session's state says so, as after a login that met it.
    void noteCertificateRefused(bool changed) override
    {
        (changed ? m_certificateChanged : m_certificateUnconfirmed) = true;
    }
    // A command of the session was answered: no certificate stands in the way (any more).
    void noteCertificateAccepted() override
    {
        m_certificateChanged = false;
        m_certificateUnconfirmed = false;
    }
    // The router ended a fresh session at once: true the first time, so that it is told once
    // until a command goes through again (clearSessionEndedAtOnce).
    bool noteSessionEndedAtOnce() { return !m_sessionEndedAtOnce.exchange(true); }
    void clearSessionEndedAtOnce() { m_sessionEndedAtOnce = false; }
    bool sessionEndedAtOnceTold() const { return m_sessionEndedAtOnce.load(); }
    // Whether a login of any session manager runs on the calling thread (its own lookups
    // included): commands sent from inside it never start another login.
    static bool loginRunningOnThisThread();
    // The router answered 404 for "/cgi-bin/webcm": commands then take the newer pages.
    bool webcmMissing() const { return m_webcmMissing.load(); }
    void setWebcmMissing() { m_webcmMissing = true; }
    // The router's TR-064 switch could not be read at the last login; asked again next time.
    bool tr064SwitchUnknown() const { return m_tr064LookupPending.load(); }

    // One request of the user that sends several commands (a refresh of the call list, a start
    // with its jobs), held on each thread that sends them: once a login failed while it lives,
    // the rest of the request asks the router no more, and what that login told the user is
    // told once. A job started for the request on another thread takes the request along
    // (current(), or carried()) and holds it there while it runs; the request ends when the
    // last of them is through, and the user's next request logs in afresh.
    class OneUserRequest
    {
    public:
        struct Shared;
        using Handle = std::shared_ptr<Shared>;

        // A request of its own, or, inside one that runs on this thread, a part of that one.
        OneUserRequest();
        // On this thread, the part of request; nothing when request is null or this thread
        // already sends for one.
        explicit OneUserRequest(Handle request);
        ~OneUserRequest();
        OneUserRequest(const OneUserRequest &) = delete;
        OneUserRequest &operator=(const OneUserRequest &) = delete;

        // The request this thread sends commands for; null outside of one.
        static Handle current();
        // job, made to run as a part of the request this thread sends for now (if any),
        // wherever it is run.
        static std::function<void()> carried(std::function<void()> job);

    private:
        bool m_holds = false;
    };

    // Seconds since the epoch by the program's clock.
    static double now();

    // The login digest: characters above U+00FF become ".", the text is taken as UTF-16LE and
    // its MD5 written as 32 lower-case hexadecimal digits.
    static QString md5ResponseFromString(const QString &text);
    // The rights fields of the user in the router's user list (names compared in upper case), the
    // full rights of the compatibility mode, or an empty map.
    static QMap<QString, QString> rightsForUserInRecord(
        const QString &userName, const std::optional<QJsonObject> &record);

    // What a login reads from the router after it goes through the command dispatcher, a layer
    // above this one, which hands these down at start: the user list (names and rights only, or
    // nothing) and the values of router variables (empty when not read). Without them nothing
    // counts as read, and the login asks again at the next request.
    struct LoginReads
    {
        std::optional<QJsonObject> (*userList)(const std::shared_ptr<QVPreferences> &location) = nullptr;
        QStringList (*variables)(const QStringList &names, const std::shared_ptr<QVPreferences> &location) = nullptr;
    };
    static void setLoginReads(const LoginReads &reads);

private:
    struct Credentials
    {
        QString hostName, userName, passWord;
        QString remoteHostName, remoteUserName, remotePassWord;
        int remotesslPort = 443;
        bool remoteAccess = false;
    };

    void updatedSessionID(const std::shared_ptr<QVPreferences> &location);
    LoginFacts loginFacts(const QVPreferences &location) const;
    // Does what a login step found: stores session ids, shows the alert, holds logins back.
    void carryOut(const std::shared_ptr<QVPreferences> &location, const LoginStep &step, const LoginAnswer &answer);
    LoginReply exchangeLoginDocument(
        const std::shared_ptr<QVPreferences> &location, const RouterExchange::Request &request);
    int loginAnswerUnreadable(const QString &why);
    RouterExchange::Request requestForLoginExchange(LoginExchange exchange, const QString &response) const;
    RouterExchange::Request requestForSessionCommand(const QString &command, const QString &parameter) const;
    // The answer text; outcome, when given, receives the exchange's outcome.
    QString startWithRequest(const std::shared_ptr<QVPreferences> &location, const RouterExchange::Request &request,
        RouterExchange::Outcome *outcome = nullptr);
    bool hasBlockTimeError(const LoginAnswer &page);
    void refuseEmptyPassword(const std::shared_ptr<QVPreferences> &location, bool remote);
    // A session id came back: stored in the location with the rights the answer named.
    void handleSessionLoginOutput(const std::shared_ptr<QVPreferences> &location, const LoginAnswer &answer);
    void handlePasswordRefused(const LoginAnswer &answer);
    void assignUserRights(const std::shared_ptr<QVPreferences> &location);
    void assignDefaultUserRights();
    void readTR064Switch(const std::shared_ptr<QVPreferences> &location);
    quint32 rightsFromLoginAnswer(bool remote) const;
    Credentials credentials() const;
    static QByteArray credentialsKey(const Credentials &credentials);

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
    // A digest of the credentials the router refused; empty when none was refused.
    QByteArray m_refusedKey;
    std::atomic<bool> m_loginAnswerUnreadable { false };
    std::atomic<bool> m_certificateChanged { false };
    std::atomic<bool> m_certificateUnconfirmed { false };
    std::atomic<bool> m_sessionEndedAtOnce { false };
    std::atomic<bool> m_webcmMissing { false };
    // The rights element of the last accepted login answer, for a user list that could not be read.
    QList<QPair<QString, QString>> m_loginRights;
    // Rights as last read from the router's user list, for a later look-up that fails.
    std::optional<quint32> m_lookedUpRights;
    QString m_lookedUpUser;
    // A look-up of the rights or of the TR-064 switch brought no answer: tried again at the next
    // request. Both only change under m_theLock.
    bool m_rightsLookupPending = false;
    std::atomic<bool> m_tr064LookupPending { false };
    bool m_inLogin = false;
    bool m_lookupRetried = false;
};

} // namespace quorvel
