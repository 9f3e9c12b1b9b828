#pragma once

#include "LoginAnswer.h"

#include <QString>

namespace quorvel {

// The login to the router's web interface as decisions only: from what the last exchange
// brought, what is sent next, and what the login makes of it. Nothing here touches the network
// or the location; QVSessionManager::updatedSessionID runs the exchanges around loginStep and
// carries out what each step found.
//
// A password leaves this program in three forms only: as the response to a challenge the
// router's login document handed out (MD5 or PBKDF2), on firmware that has no login document at
// all as "login:command/password" with every request (credentialForRequest), and to TR-064 as
// HTTP Digest. Nothing else sends it.

// The exchanges of one login, in the order they can come.
enum class LoginExchange {
    Start, // nothing sent yet
    NewerPage, // GET "/login_sid.lua?version=2"
    NewerResponse, // POST "/login_sid.lua" with the response
    OlderPage, // POST "/cgi-bin/webcm" asking for "login_sid.xml"
    OlderResponse, // POST "/cgi-bin/webcm" with the response
    Done, // the login has ended
};

// What one login exchange brought: no answer, an answer that cannot be read (garbage, broken
// off, too large, a server error), a page without a login document (404, a web page, a closed
// page), or a login document.
struct LoginReply
{
    enum class Kind { Unreachable, Unreadable, Missing, Document };
    Kind kind = Kind::Unreachable;
    int status = 0;
    LoginAnswer answer;
};

// What the login knows besides the reply.
struct LoginFacts
{
    // The router showed a login document or a guarded login page, now or at an earlier login:
    // then it is no firmware without session ids, whatever an answer seems to say.
    bool routerHasSessionIDs = false;
    bool remoteAccess = false;
    QString passWord;
    QString remotePassWord;
};

struct LoginStep
{
    // What the reply was found to be; the session manager carries it out.
    enum class Finding {
        None,
        Unreachable, // the router was not reached: both session ids "-2"
        Unreadable, // no answer to read (why says which): an alert, nothing about the password
        Blocked, // the router holds logins back for the announced seconds: an alert
        NoPassword, // no password to answer with: never a login without one
        ChallengeUnusable, // a PBKDF2 challenge out of reason: not answered
        NoSessionID, // a response answered without a session id: not logged in
        PasswordRefused, // the router's empty session id: the wrong password
        LoggedIn, // a session id
        NoSessionIDs, // firmware without session ids: both session ids "-1"
    };

    LoginExchange next = LoginExchange::Done;
    // For NewerResponse and OlderResponse: the response to the challenge (never the password).
    QString response;
    Finding finding = Finding::None;
    // For Unreadable: why, for the log.
    QString why;
    // The reply showed that the router has session ids.
    bool showedSessionIDs = false;
    // The kind of login page learned from the reply (QVLuaType); -1 when it says nothing.
    int luaType = -1;
    // For NoPassword: the remote password was the one missing.
    bool remotePasswordMissing = false;
    // When next is Done: the outcome (QVSessionResult).
    int result = 0;
};

// After `done` (Start for the first step) brought `reply`: the next exchange, or the end.
LoginStep loginStep(LoginExchange done, const LoginReply &reply, const LoginFacts &facts);

// What a logged-in web-interface request carries for the router, from the session id its login
// left in the location: the session id; on firmware without session ids, and only there, the
// password; nothing when the login could not reach the router, or when the router once showed
// session ids (it never gets the password in a request).
struct RequestCredential
{
    enum class Kind { SessionID, Password, NotSent, NetworkFailure };
    Kind kind = Kind::NotSent;
    // "&sid=..." or "&login:command/password=...", added to the request's parameters.
    QString attachment;
};
RequestCredential credentialForRequest(const QString &sessionID, bool routerHasSessionIDs, const QString &password);

} // namespace quorvel
