#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// What a router's login document ("SessionInfo", from "/login_sid.lua" or the older
// "login_sid.xml") says. Read as XML, so one-line and pretty-printed documents give the same.
struct LoginAnswer
{
    struct Right
    {
        QString name;
        QString access;

        bool operator==(const Right &) const = default;
    };

    // The text was a well-formed document with a "SessionInfo" root.
    bool isSessionInfo = false;
    QString sid;
    QString challenge;
    // The announced block time as written; empty when the document names none.
    QString blockTime;
    // A "Rights" element was present, even an empty one.
    bool hasRightsElement = false;
    // The "Name"/"Access" pairs of the rights element, in document order.
    QList<Right> rights;

    // The block time in seconds, never more than an hour, so that a forged value cannot hold
    // logins back for good; 0 when absent, unreadable or below one second.
    qint64 blockSeconds() const;
};

inline constexpr qint64 kMaximumBlockSeconds = 3600;

// Reads a login document; anything that is not a well-formed "SessionInfo" document gives an
// answer with isSessionInfo false and nothing else set.
LoginAnswer parseLoginAnswer(const QByteArray &document);

// The response to a PBKDF2 challenge "2$<iter1>$<salt1>$<iter2>$<salt2>" (salts in hex):
// "<salt2>$" + hex(PBKDF2-HMAC-SHA256(PBKDF2-HMAC-SHA256(password, salt1, iter1), salt2, iter2)),
// the password taken as UTF-8. Nothing for a malformed challenge or one whose iteration counts
// are out of reason.
std::optional<QString> pbkdf2ChallengeResponse(const QString &challenge, const QString &password);

// Whether a challenge asks for the PBKDF2 response rather than the MD5 one.
bool isPbkdf2Challenge(const QString &challenge);

} // namespace quorvel
