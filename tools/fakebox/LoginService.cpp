/*
 * Checks challenge-response logins and keeps the sessions they open. issueChallenge hands out MD5
 * or PBKDF2 challenges and remembers the last 16. login accepts an answer only to one of those
 * live challenges, each good for one attempt, and only with the password the config holds for the
 * user. Refused logins count up and set a block time from the config's list, during which login
 * refuses at once; an accepted login resets the count and stores a session stamped by the injected
 * clock, which touchSession keeps alive while it is used within the configured lifetime.
 */
#include "LoginService.h"

#include "FakeBoxConfig.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace quorvel::fakebox {

namespace {

// Older challenges fall out first, so an answer to a challenge with 16 newer ones behind it is
// refused.
constexpr int kLiveChallenges = 16;

QString randomHex(int digits)
{
    QString out;
    auto *random = QRandomGenerator::global();
    for (int i = 0; i < digits; ++i)
        out += QLatin1Char("0123456789abcdef"[random->bounded(16)]);
    return out;
}

} // namespace

LoginService::LoginService(const FakeBoxConfig &config, std::function<qint64()> nowMs)
    : m_config(config)
    , m_nowMs(std::move(nowMs))
{
}

// Code units above 0xFF become '.', then each unit is written as two little-endian bytes and
// hashed with MD5, and the lower-case hex digest is returned. Example: 'é' (0xE9) becomes bytes E9
// 00, while '€' (0x20AC) becomes '.', bytes 2E 00.
QString LoginService::md5Response(const QString &challenge, const QString &password)
{
    QString text = challenge + u'-' + password;
    for (QChar &c : text) {
        if (c.unicode() > 0xFF)
            c = u'.';
    }
    QByteArray utf16le;
    utf16le.reserve(text.size() * 2);
    for (const QChar c : text) {
        utf16le.append(char(c.unicode() & 0xFF));
        utf16le.append(char(c.unicode() >> 8));
    }
    return QString::fromLatin1(QCryptographicHash::hash(utf16le, QCryptographicHash::Md5).toHex());
}

// The challenge '2$iter1$salt1$iter2$salt2' drives two PBKDF2-SHA256 rounds of 32 bytes each:
// first the UTF-8 password with salt1 and iter1, then that key with salt2 and iter2. The answer is
// salt2, '$' and the hex of the second key; a challenge without exactly five parts gives an empty
// string.
QString LoginService::pbkdf2Response(const QString &challenge, const QString &password)
{
    const QStringList parts = challenge.split(u'$');
    if (parts.size() != 5)
        return QString();
    const QByteArray first = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), QByteArray::fromHex(parts[2].toLatin1()), parts[1].toInt(), 32);
    const QByteArray second = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, first, QByteArray::fromHex(parts[4].toLatin1()), parts[3].toInt(), 32);
    return parts[4] + u'$' + QString::fromLatin1(second.toHex());
}

QString LoginService::issueChallenge(bool pbkdf2)
{
    // The iteration counts of a current router are larger; these keep tests quick.
    const QString challenge = pbkdf2 ? QStringLiteral("2$10000$%1$2000$%2").arg(randomHex(32), randomHex(32))
                                     : randomHex(8);
    m_challenges.append(challenge);
    while (m_challenges.size() > kLiveChallenges)
        m_challenges.removeFirst();
    return challenge;
}

LoginService::Attempt LoginService::login(const QString &response, const QString &userName, bool remote,
                                         bool withBlockTime)
{
    Attempt attempt;
    if (const int remaining = blockTimeRemaining(); withBlockTime && remaining > 0) {
        attempt.blockTime = remaining; // the router refuses every login while it blocks
        return attempt;
    }
    QString password;
    const bool knownUser = m_config.passwordFor(userName, &password);
    QString challenge;
    QString expected;
    // A '$' after the first character marks a PBKDF2 answer and a '-' an MD5 answer; anything else
    // leaves the challenge empty and is refused.
    if (const qsizetype dollar = response.indexOf(u'$'); dollar > 0) {
        // PBKDF2: the answer names the second salt of its challenge.
        const QString salt2 = response.left(dollar);
        // Matches the live PBKDF2 challenge whose fifth field equals the answer's salt;
        // section(u'$', 4) takes the fifth field to the end, which is just salt2.
        for (const QString &live : std::as_const(m_challenges)) {
            if (live.startsWith(QLatin1String("2$")) && live.section(u'$', 4) == salt2)
                challenge = live;
        }
        if (!challenge.isEmpty() && knownUser)
            expected = pbkdf2Response(challenge, password);
    } else if (const qsizetype dash = response.indexOf(u'-'); dash > 0) {
        challenge = response.left(dash);
        // The expected answer has the form '<challenge>-<hash>', so comparing the whole strings
        // also checks the hash part.
        expected = challenge + u'-' + md5Response(challenge, password);
    }
    // The challenge is removed even when the answer is wrong or the user unknown, so each
    // challenge allows a single attempt.
    const bool challengeLive = !challenge.isEmpty() && m_challenges.removeOne(challenge);
    if (knownUser && challengeLive && !expected.isEmpty() && response == expected) {
        m_refusedInRow = 0;
        m_blockedUntilMs = 0;
        attempt.accepted = true;
        attempt.sid = newSid();
        // An empty user name logs in as the first configured user.
        attempt.user = userName.isEmpty() && !m_config.users.isEmpty() ? m_config.users.first().name : userName;
        m_sessions.insert(attempt.sid, Session{attempt.user, remote, m_nowMs()});
        return attempt;
    }
    ++m_refusedInRow;
    // Example: blockTimes {0, 2, 4} gives 0, 2, 4, 4, 4 seconds for the first, second, third and
    // any further refusal in a row.
    if (withBlockTime && !m_config.blockTimes.isEmpty())
        attempt.blockTime = m_config.blockTimes.value(qMin(m_refusedInRow, int(m_config.blockTimes.size())) - 1);
    // With no block time this sets the end to now, which blocks nothing.
    m_blockedUntilMs = m_nowMs() + qint64(attempt.blockTime) * 1000;
    return attempt;
}

// Rounds up to whole seconds: 1500 ms left gives 2.
int LoginService::blockTimeRemaining() const
{
    const qint64 left = m_blockedUntilMs - m_nowMs();
    return left > 0 ? int((left + 999) / 1000) : 0;
}

// A session idle longer than sessionLifetimeSec is erased at this check rather than by a timer; a
// live one has its idle time restarted.
bool LoginService::touchSession(const QString &sid)
{
    auto it = m_sessions.find(sid);
    if (it == m_sessions.end())
        return false;
    const qint64 now = m_nowMs();
    if (now - it->lastUseMs > qint64(m_config.sessionLifetimeSec) * 1000) {
        m_sessions.erase(it);
        return false;
    }
    it->lastUseMs = now;
    return true;
}

// An unknown sid gives a default Session: an empty user and not remote.
QString LoginService::sessionUser(const QString &sid) const
{
    return m_sessions.value(sid).user;
}

bool LoginService::isRemoteSession(const QString &sid) const
{
    return m_sessions.value(sid).remote;
}

void LoginService::endSession(const QString &sid)
{
    m_sessions.remove(sid);
}

void LoginService::expireAll()
{
    m_sessions.clear();
}

QString LoginService::newSid() const
{
    QString sid;
    do {
        sid = randomHex(16);
    } while (sid == QLatin1String(kNoSession) || m_sessions.contains(sid));
    return sid;
}

} // namespace quorvel::fakebox
