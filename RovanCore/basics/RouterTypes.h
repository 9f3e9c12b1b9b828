#pragma once

#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

namespace quorvel {

// Outcome of the last router login.
enum QVSessionResult : int {
    QVSessionNotTried = 0,
    QVSessionRefused = 1,
    QVSessionNetworkError = 2,
    QVSessionBlocked = 3,
    // The page offered no challenge or the answer carried no session id; only used inside
    // the login sequence.
    QVSessionNoChallenge = 4,
    QVSessionLoggedIn = 5,
};

// Rights of the logged-in router user, as bits.
enum QVSessionRights : quint32 {
    QVSessionRightBase = 0x1,
    QVSessionRightPhoneNone = 0x2,
    QVSessionRightPhoneLocal = 0x10,
    QVSessionRightPhoneRemote = 0x20,
    QVSessionRightDialNone = 0x40,
    QVSessionRightDialLocal = 0x200,
    QVSessionRightDialRemote = 0x400,
    RightBoxAdminNone = 0x10000,
    RightBoxAdminLocal = 0x80000,
    RightBoxAdminRemote = 0x100000,
    RightNASNone = 0x200000,
    RightNASLocal = 0x1000000,
    RightNASRemote = 0x2000000,
    RightTR064 = 0x8000000,
};

// Kind of login page the router offers: 0 none with a challenge (or not known yet), 1 a
// challenge without rights element (older login), 3 challenge and rights element.
enum QVLuaType : int {
    QVLuaTypeNone = 0,
    QVLuaTypeOlderLogin = 1,
    QVLuaTypeWithRights = 3,
};

// Kind of call-list download: 0 not known yet, 1 the calls page names a CSV file, 2 the list
// comes from the newer list page.
enum QVCsvType : int {
    QVCsvTypeUnknown = 0,
    QVCsvTypeNamedFile = 1,
    QVCsvTypeListPage = 2,
};

// Answer texts of a router request with a fixed meaning.
namespace RouterAnswerMarkers {
// The exchange failed on the network or brought no answer in time.
inline QString networkError()
{
    return QStringLiteral("-2");
}
// No data arrived.
inline QString noData()
{
    return QString();
}
// The command was refused (not logged in, logins blocked, a right missing, or the router asked
// for authorization after a failed login).
inline QString refused()
{
    return QStringLiteral(" ");
}
// Session id of firmware without session ids: requests carry the password.
inline QString noSessionFirmware()
{
    return QStringLiteral("-1");
}
} // namespace RouterAnswerMarkers

// How long a session id is reused after its login, in seconds.
inline constexpr double kSessionLifetimeSeconds = 550.0;

// The router page's password field: its presence means the router sent its login page.
inline QString loginPageMarker()
{
    return QStringLiteral("<input type=\"password\"");
}

// Whether a page is the router's login page: the server-rendered page of older firmware with
// its password input, or the script-built page of current firmware, a shell whose password
// field is the component <password-input id="uiPass">.
inline bool isRouterLoginPage(const QString &page)
{
    if (page.contains(loginPageMarker()))
        return true;
    static const QRegularExpression current(
        QStringLiteral("<password-input\\b[^>]*\\bid\\s*=\\s*[\"']?uiPass[\"'\\s/>]"),
        QRegularExpression::CaseInsensitiveOption);
    return page.contains(current);
}

} // namespace quorvel
