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

#include <QLoggingCategory>
#include <QNetworkReply>

Q_LOGGING_CATEGORY(lcSession, "quorvel.router.session")

namespace quorvel {

namespace {

const QString kRefusedSessionID = QStringLiteral("0000000000000000");

// Failures that say only that the router was not reached; they get no message of their own.
bool isUnreachableError(const RouterExchange::Outcome &outcome)
{
    if (outcome.timedOut)
        return true;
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
    return credentials().hostName;
}

QString QVSessionManager::passWord() const
{
    return credentials().passWord;
}

std::shared_ptr<QVPreferences> QVSessionManager::currentPreferences() const
{
    QMutexLocker lock(&m_fieldsMutex);
    return m_currentPreferences.lock();
}

QVSessionManager::Credentials QVSessionManager::credentials() const
{
    QMutexLocker lock(&m_fieldsMutex);
    return m_credentials;
}

void QVSessionManager::currentSessionIDUsePreferences(const std::shared_ptr<QVPreferences> &location)
{
    if (!location)
        return;
    {
        QMutexLocker fields(&m_fieldsMutex);
        m_currentPreferences = location;
    }
    QMutexLocker lock(&m_theLock);
    {
        QMutexLocker fields(&m_fieldsMutex);
        m_credentials = Credentials { location->hostName(), location->userName(), location->passWord(),
            location->remoteHostName(), location->remoteUserName(), location->remotePassWord(),
            location->remotesslPort(), location->remoteAccess() };
    }
    const double present = now();
    if (m_sessionResult.load() == QVSessionBlocked && m_blockUntil.load() > present)
        return;
    const bool remote = location->remoteAccess();
    const QString sessionID = remote ? location->remoteSessionID() : location->sessionID();
    const double updateTime = remote ? location->remoteUpdateTime() : location->updateTime();
    if (present - updateTime <= kSessionLifetimeSeconds && !sessionID.isEmpty())
        return;
    updatedSessionID(location);
}

void QVSessionManager::updatedSessionID(const std::shared_ptr<QVPreferences> &location)
{
    m_hasUserRights = false;
    m_luaType = QVLuaTypeNone;
    m_csvType = QVCsvTypeUnknown;
    m_routerHasSessionIDs = false;

    const int newer = retrieveSessionIDForRequest(location, QStringLiteral("sessionlua"), true);
    if (newer == QVSessionNetworkError || newer == QVSessionBlocked) {
        m_sessionResult = newer;
        m_userRights = QVSessionRightBase;
        return;
    }
    if (newer == QVSessionLoggedIn) {
        m_sessionResult = QVSessionLoggedIn;
    } else {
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

    if (credentials().remoteAccess)
        location->setRemoteUpdateTime(now());
    else
        location->setUpdateTime(now());

    if (m_hasUserRights.load())
        assignUserRights(location);
    else
        assignDefaultUserRights();

    const QStringList values
        = RVBoxConnectionHelper::componentsArrayForVariables({ QStringLiteral("tr064:settings/enabled") }, location);
    if (!values.isEmpty() && values.first() == QLatin1String("1"))
        m_userRights |= RightTR064;
}

int QVSessionManager::retrieveSessionIDForRequest(
    const std::shared_ptr<QVPreferences> &location, const QString &command, bool useLUA)
{
    int status = 0;
    const QString page = startWithRequest(location, requestForSessionCommand(command, QString()), &status);
    const LoginAnswer loginPage = parseLoginAnswer(page.toUtf8());
    // A router whose newer login page exists (it answers with a login document, or refuses
    // access to it) has session ids, whatever the rest of this login brings.
    if (useLUA && (loginPage.isSessionInfo || status == 401 || status == 403))
        m_routerHasSessionIDs = true;
    const QString challenge = loginPage.challenge;
    if (challenge.isEmpty()) {
        if (page == RouterAnswerMarkers::networkError()) {
            location->setSessionID(RouterAnswerMarkers::networkError());
            location->setRemoteSessionID(RouterAnswerMarkers::networkError());
            return QVSessionNetworkError;
        }
        return QVSessionNoChallenge;
    }
    if (useLUA) {
        if (!loginPage.hasRightsElement) {
            m_luaType = QVLuaTypeOlderLogin;
            return QVSessionRefused;
        }
        m_luaType = QVLuaTypeWithRights;
    }
    if (hasBlockTimeError(loginPage))
        return QVSessionBlocked;

    const Credentials creds = credentials();
    const QString password = creds.remoteAccess && useLUA ? creds.remotePassWord : creds.passWord;
    if (password.isEmpty()) {
        refuseEmptyPassword(location, creds.remoteAccess && useLUA);
        return QVSessionRefused;
    }
    QString response;
    if (isPbkdf2Challenge(challenge)) {
        const std::optional<QString> derived = pbkdf2ChallengeResponse(challenge, password);
        if (!derived) {
            qCWarning(lcSession) << "login challenge not usable; not answered";
            return QVSessionRefused;
        }
        response = *derived;
    } else {
        response = challenge + QLatin1Char('-')
            + RVBoxSystemHelper::md5ResponseFromString(challenge + QLatin1Char('-') + password);
    }
    const QString answer = startWithRequest(location,
        requestForSessionCommand(useLUA ? QStringLiteral("responselua") : QStringLiteral("response"), response));
    const LoginAnswer loginResult = parseLoginAnswer(answer.toUtf8());
    if (hasBlockTimeError(loginResult))
        return QVSessionBlocked;
    if (answer == RouterAnswerMarkers::networkError()) {
        // The answer to the response was lost: a network failure, not a login.
        location->setSessionID(RouterAnswerMarkers::networkError());
        location->setRemoteSessionID(RouterAnswerMarkers::networkError());
        return QVSessionNetworkError;
    }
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
    if (!body.isEmpty()) {
        request.method = QByteArrayLiteral("POST");
        request.body = body.toUtf8();
        request.headers.append(
            { QByteArrayLiteral("Content-type"), QByteArrayLiteral("application/x-www-form-urlencoded") });
    }
    if (creds.remoteAccess)
        request.headers.append({ QByteArrayLiteral("Authorization"),
            RouterExchange::basicAuthorization(creds.remoteUserName, creds.remotePassWord) });
    return request;
}

QString QVSessionManager::startWithRequest(
    const std::shared_ptr<QVPreferences> &location, const RouterExchange::Request &request, int *status)
{
    RouterExchange::Options options;
    options.firstResponseMs = Timeouts::routerLoginMs.load();
    options.stallMs = Timeouts::routerStallMs.load();
    options.location = location;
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
    if (outcome.failed) {
        const bool network = RVNetworkHelper::isInternetConnection();
        qCInfo(lcSession).noquote()
            << QStringLiteral("Session didFailWithError %1 %2").arg(outcome.errorCode).arg(outcome.errorString);
        qCInfo(lcSession).noquote() << QStringLiteral("Session network available: %1").arg(network ? 1 : 0);
        QMutexLocker lock(&m_fieldsMutex);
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
    const bool keyringDown = location->passWordSource() == QVPreferences::PasswordSource::KeyringUnavailable;
    const QString key = remote ? QStringLiteral("errorWrongPassEmptyRemote")
        : keyringDown          ? QStringLiteral("errorKeyringUnavailable")
                               : QStringLiteral("errorNoStoredPassword");
    qCWarning(lcSession).noquote() << "not logging in to" << location->hostName() << "without a password:"
                                   << (remote ? "no remote password" : keyringDown ? "keyring not available" : "none stored");
    location->setLoginError(true);
    RVApplicationHelper::showAlertWithParams(AlertParams::make(tr_(QStringLiteral("Error")), tr_(key)));
}

bool QVSessionManager::hasBlockTimeError(const LoginAnswer &page)
{
    const qint64 seconds = page.blockSeconds();
    if (seconds < 1)
        return false;
    RVApplicationHelper::showAlertWithParams(AlertParams { tr_(QStringLiteral("Error")),
        tr_(QStringLiteral("errorBlockTime")).arg(QString::number(seconds)), true });
    m_blockUntil = now() + static_cast<double>(seconds);
    NotificationCenter::defaultCenter().post(QStringLiteral("ADDSTATUSBAR"));
    return true;
}

int QVSessionManager::handleSessionLoginOutput(const std::shared_ptr<QVPreferences> &location, const LoginAnswer &answer)
{
    const QString &sessionID = answer.sid;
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
        m_hasUserRights = !answer.rights.isEmpty();
        return QVSessionLoggedIn;
    }
    qCInfo(lcSession) << "the router refused the password";
    RVApplicationHelper::showAlertWithParams(
        AlertParams { tr_(QStringLiteral("Error")), tr_(QStringLiteral("errorWrongPass")), false });
    return QVSessionRefused;
}

void QVSessionManager::assignUserRights(const std::shared_ptr<QVPreferences> &location)
{
    const QMap<QString, QString> rights = RVBoxSystemHelper::rightsForUser(credentials().userName, location);
    quint32 bits = QVSessionRightBase;
    if (rights.isEmpty()) {
        bits |= RightBoxAdminNone | QVSessionRightDialNone | RightNASNone | QVSessionRightPhoneNone;
        m_userRights = bits;
        return;
    }
    struct Row
    {
        const char *key;
        quint32 none, local, remote;
    };
    static const Row rows[] = {
        { "box_admin_rights", RightBoxAdminNone, RightBoxAdminLocal, RightBoxAdminRemote },
        { "dial_rights", QVSessionRightDialNone, QVSessionRightDialLocal, QVSessionRightDialRemote },
        { "nas_rights", RightNASNone, RightNASLocal, RightNASRemote },
        { "phone_rights", QVSessionRightPhoneNone, QVSessionRightPhoneLocal, QVSessionRightPhoneRemote },
    };
    for (const Row &row : rows) {
        const QString value = rights.value(QLatin1String(row.key));
        if (value == QLatin1String("0"))
            bits |= row.none;
        else if (value == QLatin1String("3"))
            bits |= row.local;
        else if (value == QLatin1String("5"))
            bits |= row.local | row.remote;
    }
    m_userRights = bits;
}

void QVSessionManager::assignDefaultUserRights()
{
    const Credentials creds = credentials();
    quint32 bits = QVSessionRightBase | RightNASNone;
    if (creds.remoteAccess) {
        bits |= QVSessionRightDialLocal | QVSessionRightDialRemote | QVSessionRightPhoneLocal
            | QVSessionRightPhoneRemote | RightBoxAdminLocal | RightBoxAdminRemote;
    } else if (!creds.userName.isEmpty()) {
        bits |= RightBoxAdminLocal | QVSessionRightDialLocal | QVSessionRightPhoneLocal;
    }
    m_userRights = bits;
}

} // namespace quorvel
