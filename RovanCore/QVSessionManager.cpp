/*
 * Logs in to a router for a location and keeps the session, its failures and the user's rights.
 * currentSessionIDUsePreferences is the entry point. Under m_theLock it copies the location's
 * credentials and skips the login when those credentials were refused before, while the router
 * blocks logins, or while the session id is younger than its lifetime; otherwise it runs
 * updatedSessionID. That tries the newer login page first and the older one after it, each through
 * retrieveSessionIDForRequest, which fetches a challenge, answers it and hands the result to
 * handleSessionLoginOutput. Rights bits then come from the user list, the login answer or
 * defaults, and the TR-064 switch is read on its own; fields read across threads sit under
 * m_fieldsMutex or in atomics.
 */
#include "QVSessionManager.h"

#include "AlertParams.h"
#include "Clock.h"
#include "LocalizedStrings.h"
#include "LoginAnswer.h"
#include "NotificationCenter.h"
#include "QVPreferences.h"
#include "RVApplicationHelper.h"
#include "RVBoxConnectionHelper.h"
#include "RVBoxSystemHelper.h"
#include "RVNetworkHelper.h"
#include "RVStringHelper.h"
#include "Timeouts.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QUrlQuery>

#include <cmath>

Q_LOGGING_CATEGORY(lcSession, "quorvel.router.session")

namespace quorvel {

namespace {

// Compared with the sid of login answers: a match means a refused login in
// handleSessionLoginOutput and an ended session in sessionStillValid.
const QString kRefusedSessionID = QStringLiteral("0000000000000000");

// Failures that say only that the router was not reached; they get no message of their own.
bool isUnreachableError(const RouterExchange::Outcome &outcome)
{
    // A timed-out exchange counts as unreachable, whatever its error code says.
    if (outcome.timedOut)
        return true;
    // These codes say the connection failed or was dropped, not that the router answered badly;
    // startWithRequest then clears m_errorMessage instead of storing the error text.
    switch (outcome.errorCode) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return true;
    default:
        return false;
    }
}

} // namespace

QVSessionManager &QVSessionManager::sharedInstance()
{
    static QVSessionManager instance;
    return instance;
}

// Seconds since the epoch as a double, keeping the milliseconds as a fraction (a reading of 1234
// ms gives 1.234); block ends and update times use the same unit.
double QVSessionManager::now()
{
    return static_cast<double>(Clock::current().msecsSinceEpoch()) / 1000.0;
}

QString QVSessionManager::errorMessage() const
{
    QMutexLocker lock(&m_fieldsMutex);
    return m_errorMessage;
}

QString QVSessionManager::hostName() const
{
    // Read through a snapshot taken under m_fieldsMutex, so a login running on another thread
    // never exposes a half-written value.
    return credentials().hostName;
}

QString QVSessionManager::passWord() const
{
    return credentials().passWord;
}

std::shared_ptr<QVPreferences> QVSessionManager::currentPreferences() const
{
    QMutexLocker lock(&m_fieldsMutex);
    // Held weakly: once every owner of the location has released it, this returns null.
    return m_currentPreferences.lock();
}

QVSessionManager::Credentials QVSessionManager::credentials() const
{
    QMutexLocker lock(&m_fieldsMutex);
    return m_credentials;
}

// The fields are joined with NUL characters so that their borders stay distinct: host "ab" with
// user "c" and host "a" with user "bc" give different keys. A change to any of the eight fields,
// including the port or the remote switch, gives another key.
QByteArray QVSessionManager::credentialsKey(const Credentials &c)
{
    // Only a digest is kept, so that a refused password lies nowhere else in clear.
    const QStringList parts { c.hostName, c.userName, c.passWord, c.remoteHostName, c.remoteUserName,
        c.remotePassWord, QString::number(c.remotesslPort), c.remoteAccess ? QStringLiteral("1") : QStringLiteral("0") };
    return QCryptographicHash::hash(parts.join(QChar(0)).toUtf8(), QCryptographicHash::Sha256);
}

bool QVSessionManager::isPasswordRefused(const QVPreferences &location) const
{
    // Built the same way as in currentSessionIDUsePreferences, so the keys match only when all
    // eight fields equal the refused ones.
    const Credentials present { location.hostName(), location.userName(), location.passWord(),
        location.remoteHostName(), location.remoteUserName(), location.remotePassWord(), location.remotesslPort(),
        location.remoteAccess() };
    QMutexLocker lock(&m_fieldsMutex);
    // A digest is never empty, so an empty key means nothing has been refused.
    return !m_refusedKey.isEmpty() && m_refusedKey == credentialsKey(present);
}

void QVSessionManager::clearRefusedPassword()
{
    QMutexLocker lock(&m_fieldsMutex);
    // After this, the next currentSessionIDUsePreferences may send the same credentials to the
    // router again.
    m_refusedKey.clear();
}

int QVSessionManager::blockSecondsLeft() const
{
    const double left = m_blockUntil.load() - now();
    // Rounds part seconds up: 2.1 s left gives 3; a block that has already ended gives 0.
    return left > 0 ? static_cast<int>(std::ceil(left)) : 0;
}

void QVSessionManager::currentSessionIDUsePreferences(const std::shared_ptr<QVPreferences> &location)
{
    if (!location)
        return;
    {
        QMutexLocker fields(&m_fieldsMutex);
        // Recorded before waiting for m_theLock, so currentPreferences() names this location even
        // while another call's login still runs.
        m_currentPreferences = location;
    }
    // Serialises logins and is held across the network exchanges; a caller that waited usually
    // finds the session the first call stored and returns at the lifetime check.
    QMutexLocker lock(&m_theLock);
    {
        QMutexLocker fields(&m_fieldsMutex);
        m_credentials = Credentials { location->hostName(), location->userName(), location->passWord(),
            location->remoteHostName(), location->remoteUserName(), location->remotePassWord(),
            location->remotesslPort(), location->remoteAccess() };
        // Once refused, the same credentials never go to the router again: each refusal makes
        // the router hold logins back longer. Other credentials are worth a login.
        if (!m_refusedKey.isEmpty()) {
            if (m_refusedKey == credentialsKey(m_credentials)) {
                // No network traffic: the result is Refused and the location's session fields stay
                // as they were.
                m_sessionResult = QVSessionRefused;
                return;
            }
            // Different credentials: the old refusal is forgotten and a login may run.
            m_refusedKey.clear();
        }
    }
    const double present = now();
    // No login while the router holds logins back, whatever ended the last one.
    if (m_blockUntil.load() > present && m_sessionResult.load() != QVSessionLoggedIn)
        return;
    const bool remote = location->remoteAccess();
    const QString sessionID = remote ? location->remoteSessionID() : location->sessionID();
    const double updateTime = remote ? location->remoteUpdateTime() : location->updateTime();
    // With an update time of 100 and present equal to 100 plus the lifetime, the difference equals
    // the lifetime and the session is reused; one second later a new login runs.
    if (present - updateTime <= kSessionLifetimeSeconds && !sessionID.isEmpty()) {
        // A look-up that brought no answer during the login is tried again now.
        if (!m_inLogin && !m_lookupRetried && m_sessionResult.load() == QVSessionLoggedIn
            && sessionID != RouterAnswerMarkers::noSessionFirmware() && (m_rightsLookupPending || m_tr064LookupPending)) {
            // Once per login: a router that keeps failing them is not asked with every request.
            m_lookupRetried = true;
            // m_inLogin stays true while the lookups run; the retry condition above requires it to
            // be false.
            m_inLogin = true;
            if (m_rightsLookupPending)
                assignUserRights(location);
            if (m_tr064LookupPending)
                readTR064Switch(location);
            m_inLogin = false;
        }
        return;
    }
    m_inLogin = true;
    // A new login earns its one lookup retry again.
    m_lookupRetried = false;
    updatedSessionID(location);
    m_inLogin = false;
}

void QVSessionManager::updatedSessionID(const std::shared_ptr<QVPreferences> &location)
{
    // Findings of the previous login are reset, so nothing carries over from another router or
    // connection; the calls below set them again.
    m_hasUserRights = false;
    m_luaType = QVLuaTypeNone;
    m_csvType = QVCsvTypeUnknown;
    m_routerHasSessionIDs = false;
    m_newerPageWasSessionInfo = false;
    m_loginAnswerUnreadable = false;

    const int newer = retrieveSessionIDForRequest(location, QStringLiteral("sessionlua"), true);
    // A network error or a block ends the attempt: the older page is not tried and only the base
    // right remains.
    if (newer == QVSessionNetworkError || newer == QVSessionBlocked) {
        m_sessionResult = newer;
        m_userRights = QVSessionRightBase;
        return;
    }
    if (newer == QVSessionLoggedIn) {
        m_sessionResult = QVSessionLoggedIn;
    } else if (m_newerPageWasSessionInfo && m_luaType.load() != QVLuaTypeOlderLogin) {
        // The router logs in through its newer page and said no there: the older page is not
        // asked, it would only cost another refusal.
        m_sessionResult = QVSessionRefused;
        m_userRights = QVSessionRightBase;
        return;
    } else {
        // Reached when the newer page was no login document, or was one without a rights element
        // (QVLuaTypeOlderLogin). useLUA is false, so the flags set by the newer page stay as they
        // were.
        int older = retrieveSessionIDForRequest(location, QStringLiteral("session"), false);
        // Only a router without the newer login page can be one without session ids; for any
        // other a missing challenge is a failed login, and the password never goes into requests.
        if (older == QVSessionNoChallenge && m_routerHasSessionIDs)
            older = QVSessionRefused;
        if (older == QVSessionNoChallenge) {
            // Firmware without session ids: every request carries the password instead.
            location->setSessionID(RouterAnswerMarkers::noSessionFirmware());
            location->setRemoteSessionID(RouterAnswerMarkers::noSessionFirmware());
            location->setLoginError(false);
            location->setErrorMessageShown(false);
            m_sessionResult = QVSessionLoggedIn;
        } else {
            m_sessionResult = older;
            if (older != QVSessionLoggedIn) {
                m_userRights = QVSessionRightBase;
                return;
            }
        }
    }

    // The time stamp goes to the field of the connection in use and starts the lifetime checked in
    // currentSessionIDUsePreferences.
    if (credentials().remoteAccess)
        location->setRemoteUpdateTime(now());
    else
        location->setUpdateTime(now());

    // Both rights paths overwrite m_userRights, and assignDefaultUserRights drops the TR-064 bit,
    // so it is saved here first.
    const bool hadTR064 = m_userRights.load() & RightTR064;
    // handleSessionLoginOutput sets m_hasUserRights only when the login answer listed rights; on
    // the path without session ids it stays false, so defaults apply.
    if (m_hasUserRights.load())
        assignUserRights(location);
    else
        assignDefaultUserRights();
    // A switch that could not be read keeps what the router said before.
    if (hadTR064)
        m_userRights |= RightTR064;
    // Runs after every successful login; it sets or clears the bit from the router, or leaves the
    // restored one when no answer came.
    readTR064Switch(location);
}

void QVSessionManager::readTR064Switch(const std::shared_ptr<QVPreferences> &location)
{
    // Cleared first: a readable answer settles the lookup.
    m_tr064LookupPending = false;
    const QStringList values
        = RVBoxConnectionHelper::componentsArrayForVariables({ QStringLiteral("tr064:settings/enabled") }, location);
    if (values.isEmpty()) {
        // No answer is not "switched off": asked again at the next request.
        m_tr064LookupPending = true;
        return;
    }
    // Only exactly "1" switches the bit on; any other value, such as "0" or an empty string,
    // clears it.
    if (values.first() == QLatin1String("1"))
        m_userRights |= RightTR064;
    else
        m_userRights &= ~quint32(RightTR064);
}

// Gives no answer when no newer login page was seen, when no usable session id is stored, or when
// the reply is no login document. true means the router still accepts the sid, false means it
// answered with the refused marker.
std::optional<bool> QVSessionManager::sessionStillValid(const std::shared_ptr<QVPreferences> &location)
{
    if (!location || m_luaType.load() == QVLuaTypeNone)
        return std::nullopt;
    QMutexLocker lock(&m_theLock);
    const bool remote = location->remoteAccess();
    const QString sessionID = remote ? location->remoteSessionID() : location->sessionID();
    if (sessionID.isEmpty() || sessionID == RouterAnswerMarkers::noSessionFirmware()
        || sessionID == RouterAnswerMarkers::networkError())
        return std::nullopt;
    RouterExchange::Request request = requestForSessionCommand(QStringLiteral("sessionlua"), QString());
    QUrlQuery query(request.url);
    // The stored sid is sent as a query item on the newer login page, which carries no body.
    query.addQueryItem(QStringLiteral("sid"), sessionID);
    request.url.setQuery(query);
    const LoginAnswer answer = parseLoginAnswer(startWithRequest(location, request).toUtf8());
    if (!answer.isSessionInfo || answer.sid.isEmpty())
        return std::nullopt;
    return answer.sid != kRefusedSessionID;
}

int QVSessionManager::retrieveSessionIDForRequest(
    const std::shared_ptr<QVPreferences> &location, const QString &command, bool useLUA)
{
    int status = 0;
    // status receives the HTTP status of this first request only.
    const QString page = startWithRequest(location, requestForSessionCommand(command, QString()), &status);
    const LoginAnswer loginPage = parseLoginAnswer(page.toUtf8());
    // A router whose newer login page exists (it answers with a login document, or refuses
    // access to it) has session ids, whatever the rest of this login brings.
    if (useLUA && (loginPage.isSessionInfo || status == 401 || status == 403))
        m_routerHasSessionIDs = true;
    if (useLUA)
        m_newerPageWasSessionInfo = loginPage.isSessionInfo;
    const QString challenge = loginPage.challenge;
    // Without a challenge, a network-error answer marks both session fields; anything else is left
    // for updatedSessionID to judge as a router without session ids.
    if (challenge.isEmpty()) {
        if (page == RouterAnswerMarkers::networkError()) {
            location->setSessionID(RouterAnswerMarkers::networkError());
            location->setRemoteSessionID(RouterAnswerMarkers::networkError());
            return QVSessionNetworkError;
        }
        return QVSessionNoChallenge;
    }
    if (useLUA) {
        // A newer page without a rights element is refused here, and updatedSessionID then tries
        // the older page because m_luaType is QVLuaTypeOlderLogin.
        if (!loginPage.hasRightsElement) {
            m_luaType = QVLuaTypeOlderLogin;
            return QVSessionRefused;
        }
        m_luaType = QVLuaTypeWithRights;
    }
    // hasBlockTimeError has already set m_blockUntil and shown the alert.
    if (hasBlockTimeError(loginPage))
        return QVSessionBlocked;

    const Credentials creds = credentials();
    // The remote password is used only on the newer page with remote access; the older page always
    // takes the local one.
    const QString password = creds.remoteAccess && useLUA ? creds.remotePassWord : creds.passWord;
    if (password.isEmpty()) {
        refuseEmptyPassword(location, creds.remoteAccess && useLUA);
        return QVSessionRefused;
    }
    QString response;
    if (isPbkdf2Challenge(challenge)) {
        const std::optional<QString> derived = pbkdf2ChallengeResponse(challenge, password);
        // An unusable challenge is refused without sending anything, so no weak response goes to
        // the router.
        if (!derived) {
            qCWarning(lcSession) << "login challenge not usable; not answered";
            return QVSessionRefused;
        }
        response = *derived;
    } else {
        // For a challenge "abc" the response is "abc-" followed by md5ResponseFromString of "abc-"
        // plus the password.
        response = challenge + QLatin1Char('-')
            + RVBoxSystemHelper::md5ResponseFromString(challenge + QLatin1Char('-') + password);
    }
    const QString answer = startWithRequest(location,
        requestForSessionCommand(useLUA ? QStringLiteral("responselua") : QStringLiteral("response"), response));
    if (answer == RouterAnswerMarkers::networkError()) {
        // The answer to the response was lost: a network failure, not a login.
        location->setSessionID(RouterAnswerMarkers::networkError());
        location->setRemoteSessionID(RouterAnswerMarkers::networkError());
        return QVSessionNetworkError;
    }
    const LoginAnswer loginResult = parseLoginAnswer(answer.toUtf8());
    if (!loginResult.isSessionInfo) {
        // Garbage, a web page or a cut-off document says nothing about the password.
        qCInfo(lcSession) << "the answer to the login is no login document";
        m_loginAnswerUnreadable = true;
        RVApplicationHelper::showAlertWithParams(
            AlertParams { tr_(QStringLiteral("Error")), tr_(QStringLiteral("errorLoginAnswerUnreadable")), false });
        return QVSessionRefused;
    }
    // A refusal announces the block time of the next login; the refusal itself is the news.
    if (loginResult.sid != kRefusedSessionID && hasBlockTimeError(loginResult))
        return QVSessionBlocked;
    return handleSessionLoginOutput(location, loginResult);
}

RouterExchange::Request QVSessionManager::requestForSessionCommand(
    const QString &command, const QString &parameter) const
{
    const Credentials creds = credentials();
    const QString base = creds.remoteAccess ? QString(QStringLiteral("https://") + creds.remoteHostName
                             + QLatin1Char(':') + QString::number(creds.remotesslPort))
                                            : QString(QStringLiteral("http://") + creds.hostName);
    QString path;
    QString body;
    if (command == QLatin1String("session")) {
        path = QStringLiteral("/cgi-bin/webcm");
        body = QStringLiteral("getpage=..%2Fhtml%2Flogin_sid.xml");
    } else if (command == QLatin1String("sessionlua")) {
        // Routers since FRITZ!OS 7.24 then offer the PBKDF2 challenge; older ones ignore it.
        path = QStringLiteral("/login_sid.lua?version=2");
    } else if (command == QLatin1String("responselua")) {
        path = QStringLiteral("/login_sid.lua");
        // The username is always added for remote access; for local access only when one is set,
        // because a login by password alone sends none.
        body = QStringLiteral("response=") + RVStringHelper::urlencode(parameter);
        if (creds.remoteAccess)
            body += QStringLiteral("&username=") + RVStringHelper::urlencode(creds.remoteUserName);
        else if (!creds.userName.isEmpty())
            body += QStringLiteral("&username=") + RVStringHelper::urlencode(creds.userName);
    } else if (command == QLatin1String("response")) {
        path = QStringLiteral("/cgi-bin/webcm");
        body = QStringLiteral("getpage=..%2Fhtml%2Flogin_sid.xml&login:command/response=")
            + RVStringHelper::urlencode(parameter);
    }

    RouterExchange::Request request;
    request.url = QUrl(base + path);
    // Only commands with a body become form POSTs; the newer challenge request has none.
    if (!body.isEmpty()) {
        request.method = QByteArrayLiteral("POST");
        request.body = body.toUtf8();
        request.headers.append(
            { QByteArrayLiteral("Content-type"), QByteArrayLiteral("application/x-www-form-urlencoded") });
    }
    // Every remote request carries basic authorisation with the remote user and password, in
    // addition to any challenge response.
    if (creds.remoteAccess)
        request.headers.append({ QByteArrayLiteral("Authorization"),
            RouterExchange::basicAuthorization(creds.remoteUserName, creds.remotePassWord) });
    return request;
}

QString QVSessionManager::startWithRequest(
    const std::shared_ptr<QVPreferences> &location, const RouterExchange::Request &request, int *status)
{
    RouterExchange::Options options;
    // The timeouts are read on each call, so a change takes effect with the next request.
    options.firstResponseMs = Timeouts::routerLoginMs.load();
    options.stallMs = Timeouts::routerStallMs.load();
    options.location = location;
    // The lambda holds the location by shared pointer. Only the first 401 alerts; further ones
    // stay silent until loginError is cleared by a successful login.
    options.onResponse = [location](int status) {
        if (status != 401 || location->loginError())
            return;
        location->setLoginError(true);
        const bool emptyRemote = location->remoteAccess() && location->remotePassWord().isEmpty();
        RVApplicationHelper::showAlertWithParams(AlertParams::make(tr_(QStringLiteral("Error")),
            tr_(emptyRemote ? QStringLiteral("errorWrongPassEmptyRemote") : QStringLiteral("errorWrongRemoteLogin"))));
    };
    const RouterExchange::Outcome outcome = RouterExchange::run(request, options);
    if (status)
        *status = outcome.status;
    // Network availability decides whether the error text is kept for errorMessage().
    if (outcome.failed) {
        const bool network = RVNetworkHelper::isInternetConnection();
        qCInfo(lcSession).noquote()
            << QStringLiteral("Session didFailWithError %1 %2").arg(outcome.errorCode).arg(outcome.errorString);
        qCInfo(lcSession).noquote() << QStringLiteral("Session network available: %1").arg(network ? 1 : 0);
        QMutexLocker lock(&m_fieldsMutex);
        // Only a failure that is not of the unreachable kind, while a network exists, leaves a
        // message; otherwise errorMessage() becomes empty.
        if (network && !isUnreachableError(outcome))
            m_errorMessage = QStringLiteral("%1 (%2)").arg(outcome.errorString).arg(outcome.errorCode);
        else
            m_errorMessage.clear();
    }
    return RouterExchange::answerText(outcome, RouterExchange::Encoding::Ascii);
}

void QVSessionManager::refuseEmptyPassword(const std::shared_ptr<QVPreferences> &location, bool remote)
{
    // Never a login with an empty password: say why there is none instead.
    const auto source = location->passWordSource();
    const bool keyringDown = source == QVPreferences::PasswordSource::KeyringUnavailable;
    const bool keyringRefused = source == QVPreferences::PasswordSource::KeyringRefused;
    // Order of precedence: the remote case first, then a refused keyring, an unavailable keyring,
    // and finally no stored password.
    const QString key = remote ? QStringLiteral("errorWrongPassEmptyRemote")
        : keyringRefused       ? QStringLiteral("errorKeyringRefused")
        : keyringDown          ? QStringLiteral("errorKeyringUnavailable")
                               : QStringLiteral("errorNoStoredPassword");
    qCWarning(lcSession).noquote() << "not logging in to" << location->hostName() << "without a password:"
                                   << (remote           ? "no remote password"
                                          : keyringRefused ? "the keyring was not opened"
                                          : keyringDown    ? "keyring not available"
                                                           : "none stored");
    // With loginError set, the 401 handler in startWithRequest adds no second alert.
    location->setLoginError(true);
    RVApplicationHelper::showAlertWithParams(AlertParams::make(tr_(QStringLiteral("Error")), tr_(key)));
}

bool QVSessionManager::hasBlockTimeError(const LoginAnswer &page)
{
    const qint64 seconds = page.blockSeconds();
    // Zero or a negative count means no block.
    if (seconds < 1)
        return false;
    RVApplicationHelper::showAlertWithParams(AlertParams { tr_(QStringLiteral("Error")),
        tr_(QStringLiteral("errorBlockTime")).arg(QString::number(seconds)), true });
    // With now at 1000.0 and 30 seconds, m_blockUntil becomes 1030.0; blockSecondsLeft at 1010.4
    // then gives ceil(19.6) = 20.
    m_blockUntil = now() + static_cast<double>(seconds);
    NotificationCenter::defaultCenter().post(QStringLiteral("ADDSTATUSBAR"));
    return true;
}

int QVSessionManager::handleSessionLoginOutput(const std::shared_ptr<QVPreferences> &location, const LoginAnswer &answer)
{
    const QString &sessionID = answer.sid;
    // An empty sid after an answered challenge is a refusal, but it records no refused key and no
    // block.
    if (sessionID.isEmpty()) {
        // A challenge was answered but no session came back: not logged in.
        return QVSessionRefused;
    }
    if (sessionID != kRefusedSessionID) {
        if (credentials().remoteAccess)
            location->setRemoteSessionID(sessionID);
        else
            location->setSessionID(sessionID);
        location->setLoginError(false);
        location->setErrorMessageShown(false);
        // The rights are kept as name and access pairs for rightsFromLoginAnswer, in case the user
        // list cannot be read later.
        m_hasUserRights = !answer.rights.isEmpty();
        m_loginRights.clear();
        for (const LoginAnswer::Right &right : answer.rights)
            m_loginRights.append({ right.name, right.access });
        return QVSessionLoggedIn;
    }
    qCInfo(lcSession) << "the router refused the password";
    {
        QMutexLocker lock(&m_fieldsMutex);
        // The key comes from the credentials this login used, so the next call with the same ones
        // stops before the network.
        m_refusedKey = credentialsKey(m_credentials);
    }
    // The block is recorded without the block alert; the wrong-password alert below is the only
    // message.
    if (const qint64 seconds = answer.blockSeconds(); seconds > 0) {
        m_blockUntil = now() + static_cast<double>(seconds);
        NotificationCenter::defaultCenter().post(QStringLiteral("ADDSTATUSBAR"));
    }
    RVApplicationHelper::showAlertWithParams(
        AlertParams { tr_(QStringLiteral("Error")), tr_(QStringLiteral("errorWrongPass")), false });
    return QVSessionRefused;
}

namespace {

// The router's rights areas: their names in the user list and in the login answer, and the
// session's bits for no, local and remote access.
struct RightsArea
{
    const char *userListKey;
    const char *loginName;
    quint32 none, local, remote;
};

// userListKey looks up the user-list map; loginName is compared case-insensitively with the login
// answer's names.
constexpr RightsArea kRightsAreas[] = {
    { "box_admin_rights", "BoxAdmin", RightBoxAdminNone, RightBoxAdminLocal, RightBoxAdminRemote },
    { "dial_rights", "Dial", QVSessionRightDialNone, QVSessionRightDialLocal, QVSessionRightDialRemote },
    { "nas_rights", "NAS", RightNASNone, RightNASLocal, RightNASRemote },
    { "phone_rights", "Phone", QVSessionRightPhoneNone, QVSessionRightPhoneLocal, QVSessionRightPhoneRemote },
};

} // namespace

void QVSessionManager::assignUserRights(const std::shared_ptr<QVPreferences> &location)
{
    m_rightsLookupPending = false;
    const std::optional<QJsonObject> record = RVBoxSystemHelper::boxusersForConfiguration(location);
    // The TR-064 bit survives both paths below.
    const quint32 tr064 = m_userRights.load() & RightTR064;
    if (!record) {
        // A timeout or a failed exchange is no answer about the rights: keep those the router
        // last gave, else those its login answer named, and ask again at the next request.
        qCInfo(lcSession) << "the router's user list could not be read; asked again at the next request";
        m_rightsLookupPending = true;
        const Credentials creds = credentials();
        // Rights looked up earlier are reused only for the same user name; otherwise the login
        // answer's names decide.
        const bool sameUser = m_lookedUpRights && m_lookedUpUser == creds.userName;
        m_userRights = (sameUser ? *m_lookedUpRights : rightsFromLoginAnswer(creds.remoteAccess)) | tr064;
        return;
    }
    const QMap<QString, QString> rights = RVBoxSystemHelper::rightsForUserInRecord(credentials().userName, record);
    quint32 bits = QVSessionRightBase;
    // A user missing from the list gets the None bit in every area.
    if (rights.isEmpty()) {
        bits |= RightBoxAdminNone | QVSessionRightDialNone | RightNASNone | QVSessionRightPhoneNone;
        m_lookedUpRights = bits;
        m_lookedUpUser = credentials().userName;
        m_userRights = bits | tr064;
        return;
    }
    for (const RightsArea &row : kRightsAreas) {
        const QString value = rights.value(QLatin1String(row.userListKey));
        // "0" gives none, "3" local, and "5" local plus remote; any other value sets no bit for
        // that area. For example, dial_rights "5" gives DialLocal | DialRemote.
        if (value == QLatin1String("0"))
            bits |= row.none;
        else if (value == QLatin1String("3"))
            bits |= row.local;
        else if (value == QLatin1String("5"))
            bits |= row.local | row.remote;
    }
    m_lookedUpRights = bits;
    m_lookedUpUser = credentials().userName;
    m_userRights = bits | tr064;
}

quint32 QVSessionManager::rightsFromLoginAnswer(bool remote) const
{
    // The login answer names the areas the user may reach over the connection it came through.
    quint32 bits = QVSessionRightBase;
    for (const RightsArea &area : kRightsAreas) {
        bool granted = false;
        for (const auto &[name, access] : m_loginRights) {
            // A non-numeric access value gives 0 from toInt and does not grant the area.
            if (name.compare(QLatin1String(area.loginName), Qt::CaseInsensitive) == 0 && access.toInt() > 0)
                granted = true;
        }
        // With remote true and Dial listed with access "2", the result is DialLocal | DialRemote;
        // an area that is absent gets its None bit.
        bits |= !granted ? area.none : remote ? area.local | area.remote : area.local;
    }
    return bits;
}

void QVSessionManager::assignDefaultUserRights()
{
    const Credentials creds = credentials();
    // NAS is always none. Remote access gets local and remote bits for the other three areas, a
    // named local user gets local bits, and a local login without a user name gets only these two
    // bits.
    quint32 bits = QVSessionRightBase | RightNASNone;
    if (creds.remoteAccess) {
        bits |= QVSessionRightDialLocal | QVSessionRightDialRemote | QVSessionRightPhoneLocal
            | QVSessionRightPhoneRemote | RightBoxAdminLocal | RightBoxAdminRemote;
    } else if (!creds.userName.isEmpty()) {
        bits |= RightBoxAdminLocal | QVSessionRightDialLocal | QVSessionRightPhoneLocal;
    }
    // The TR-064 bit is dropped here; updatedSessionID restores it from its saved copy.
    m_userRights = bits;
}

} // namespace quorvel
