#include "LoginSteps.h"

#include "QVSessionManager.h"
#include "RVStringHelper.h"
#include "RouterTypes.h"

namespace quorvel {

namespace {

const QString kRefusedSessionID = QStringLiteral("0000000000000000");

using Kind = LoginReply::Kind;
using Finding = LoginStep::Finding;

LoginStep send(LoginExchange exchange, const QString &response = QString())
{
    LoginStep step;
    step.next = exchange;
    step.response = response;
    return step;
}

LoginStep end(int result, Finding finding = Finding::None)
{
    LoginStep step;
    step.result = result;
    step.finding = finding;
    return step;
}

// An answer that says nothing about the password: no login, and no guess at the firmware.
LoginStep unreadable(const char *why)
{
    LoginStep step = end(QVSessionRefused, Finding::Unreadable);
    step.why = QLatin1String(why);
    return step;
}

LoginStep afterNewerPage(const LoginReply &reply, const LoginFacts &facts);
LoginStep afterOlderPage(const LoginReply &reply, const LoginFacts &facts);
LoginStep answerChallenge(
    const LoginAnswer &page, const QString &password, bool remotePassword, LoginExchange responseExchange);
LoginStep afterResponse(const LoginReply &reply);

} // namespace

LoginStep loginStep(LoginExchange done, const LoginReply &reply, const LoginFacts &facts)
{
    switch (done) {
    case LoginExchange::Start:
        // The newer page first: it tells the kind of login the router offers.
        return send(LoginExchange::NewerPage);
    case LoginExchange::NewerPage:
        return afterNewerPage(reply, facts);
    case LoginExchange::OlderPage:
        return afterOlderPage(reply, facts);
    case LoginExchange::NewerResponse:
    case LoginExchange::OlderResponse:
        return afterResponse(reply);
    case LoginExchange::Done:
        break;
    }
    return end(QVSessionNotTried);
}

namespace {

LoginStep afterNewerPage(const LoginReply &reply, const LoginFacts &facts)
{
    switch (reply.kind) {
    case Kind::Unreachable:
        return end(QVSessionNetworkError, Finding::Unreachable);
    case Kind::Unreadable:
        return unreadable("the login page could not be read");
    case Kind::Missing: {
        // No newer login page: the older one is asked. A newer page that refuses access (or
        // refused remote credentials) exists all the same, so the router has session ids.
        LoginStep step = send(LoginExchange::OlderPage);
        step.showedSessionIDs = reply.status == 401 || reply.status == 403;
        return step;
    }
    case Kind::Document:
        break;
    }
    const LoginAnswer &page = reply.answer;
    LoginStep step;
    if (page.challenge.isEmpty()) {
        step = unreadable("the login page offers no challenge");
    } else if (!page.hasRightsElement) {
        // A challenge without rights: the router logs in through the older page.
        step = send(LoginExchange::OlderPage);
        step.luaType = QVLuaTypeOlderLogin;
    } else {
        // From here on the router logs in through this page; a refusal here is final, the older
        // page would only cost another one.
        const QString &password = facts.remoteAccess ? facts.remotePassWord : facts.passWord;
        step = answerChallenge(page, password, facts.remoteAccess, LoginExchange::NewerResponse);
        step.luaType = QVLuaTypeWithRights;
    }
    step.showedSessionIDs = true;
    return step;
}

LoginStep afterOlderPage(const LoginReply &reply, const LoginFacts &facts)
{
    switch (reply.kind) {
    case Kind::Unreachable:
        return end(QVSessionNetworkError, Finding::Unreachable);
    case Kind::Unreadable:
        return unreadable("the login page could not be read");
    case Kind::Missing:
        // Refused remote credentials: the 401 said so.
        if (reply.status == 401)
            return end(QVSessionRefused);
        // No login page at all. Only a router that never showed session ids is firmware without
        // them, which takes the password with every request; for any other this is no login.
        if (facts.routerHasSessionIDs)
            return unreadable("no challenge from a router with session ids");
        return end(QVSessionLoggedIn, Finding::NoSessionIDs);
    case Kind::Document:
        break;
    }
    LoginStep step = reply.answer.challenge.isEmpty()
        ? unreadable("no challenge from a router with session ids")
        // The older login always answers with the local password, also remotely.
        : answerChallenge(reply.answer, facts.passWord, false, LoginExchange::OlderResponse);
    step.showedSessionIDs = true;
    return step;
}

// A login document with a challenge: the block time first, then the response, made from the
// password and never holding it.
LoginStep answerChallenge(
    const LoginAnswer &page, const QString &password, bool remotePassword, LoginExchange responseExchange)
{
    if (page.blockSeconds() >= 1)
        return end(QVSessionBlocked, Finding::Blocked);
    if (password.isEmpty()) {
        LoginStep step = end(QVSessionRefused, Finding::NoPassword);
        step.remotePasswordMissing = remotePassword;
        return step;
    }
    const QString &challenge = page.challenge;
    if (isPbkdf2Challenge(challenge)) {
        const std::optional<QString> response = pbkdf2ChallengeResponse(challenge, password);
        if (!response)
            return end(QVSessionRefused, Finding::ChallengeUnusable);
        return send(responseExchange, *response);
    }
    return send(responseExchange,
        challenge + QLatin1Char('-')
            + QVSessionManager::md5ResponseFromString(challenge + QLatin1Char('-') + password));
}

LoginStep afterResponse(const LoginReply &reply)
{
    if (reply.kind == Kind::Unreachable)
        return end(QVSessionNetworkError, Finding::Unreachable);
    // Garbage, a web page or a cut-off document says nothing about the password.
    if (reply.kind != Kind::Document)
        return unreadable("the answer to the login is no login document");
    const LoginAnswer &answer = reply.answer;
    // A refusal announces the block time of the next login; the refusal itself is the news.
    if (answer.sid != kRefusedSessionID && answer.blockSeconds() >= 1)
        return end(QVSessionBlocked, Finding::Blocked);
    if (answer.sid.isEmpty())
        return end(QVSessionRefused, Finding::NoSessionID);
    if (answer.sid == kRefusedSessionID)
        return end(QVSessionRefused, Finding::PasswordRefused);
    return end(QVSessionLoggedIn, Finding::LoggedIn);
}

} // namespace

RequestCredential credentialForRequest(const QString &sessionID, bool routerHasSessionIDs, const QString &password)
{
    using CredentialKind = RequestCredential::Kind;
    // The login could not reach the router: nothing is sent.
    if (sessionID == RouterAnswerMarkers::networkError())
        return { CredentialKind::NetworkFailure, QString() };
    if (sessionID == RouterAnswerMarkers::noSessionFirmware()) {
        // The login found firmware without session ids. A router that ever showed a session id
        // (or a login document) is not such firmware, whatever a later answer seemed to say: it
        // never gets the password in a request.
        if (routerHasSessionIDs)
            return { CredentialKind::NotSent, QString() };
        // Only firmware without session ids takes the password with each request.
        return { CredentialKind::Password,
            QStringLiteral("&login:command/password=") + RVStringHelper::urlencode(password) };
    }
    return { CredentialKind::SessionID, QStringLiteral("&sid=") + sessionID };
}

} // namespace quorvel
