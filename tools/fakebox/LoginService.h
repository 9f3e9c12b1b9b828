#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace quorvel::fakebox {

struct FakeBoxConfig;

// The router's challenge-response login: challenges, sessions and the growing block time after
// refused logins. Times come from an injectable clock so tests need not wait.
class LoginService
{
public:
    static constexpr const char *kNoSession = "0000000000000000";

    LoginService(const FakeBoxConfig &config, std::function<qint64()> nowMs);

    // The login digest of the router: "." for characters above U+00FF, UTF-16LE, MD5, lower-case hex.
    static QString md5Response(const QString &challenge, const QString &password);

    // The PBKDF2 login answer of current firmware to "2$<iter1>$<salt1>$<iter2>$<salt2>":
    // "<salt2>$" + hex(PBKDF2-SHA256(PBKDF2-SHA256(password, salt1, iter1), salt2, iter2)).
    static QString pbkdf2Response(const QString &challenge, const QString &password);

    // A fresh challenge for a login page (MD5 or PBKDF2 form); a few stay valid at once so that
    // parallel clients work.
    QString issueChallenge(bool pbkdf2 = false);

    struct Attempt
    {
        QString sid = QLatin1String(kNoSession);
        int blockTime = 0; // seconds announced in the answer
        QString user;
        bool accepted = false;
    };
    // Checks "challenge-md5" or "salt2$pbkdf2" for a user ("" is the first user), honouring the block time.
    // remote: the login came over the HTTPS listener. withBlockTime: the login page announces
    // block times (the older "login_sid.xml" login does not).
    Attempt login(const QString &response, const QString &userName, bool remote, bool withBlockTime = true);

    // Seconds until logins are accepted again; 0 when not blocked.
    int blockTimeRemaining() const;
    int refusedInRow() const { return m_refusedInRow; }

    // True for a live session id; a valid use extends its life.
    bool touchSession(const QString &sid);
    QString sessionUser(const QString &sid) const;
    bool isRemoteSession(const QString &sid) const;
    void endSession(const QString &sid);
    void expireAll();
    int sessionCount() const { return int(m_sessions.size()); }

private:
    struct Session
    {
        QString user;
        bool remote = false;
        qint64 lastUseMs = 0;
    };

    QString newSid() const;

    const FakeBoxConfig &m_config;
    std::function<qint64()> m_nowMs;
    QStringList m_challenges;
    QHash<QString, Session> m_sessions;
    int m_refusedInRow = 0;
    qint64 m_blockedUntilMs = 0;
};

} // namespace quorvel::fakebox
