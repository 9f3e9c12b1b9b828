#include "QVSessionManager.h"

#include "AlertParams.h"
#include "Clock.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "QVPreferences.h"
#include "RVApplicationHelper.h"
#include "RVBoxConnectionHelper.h"
#include "RVBoxSystemHelper.h"
#include "RVNetworkHelper.h"
#include "RVStringHelper.h"
#include "RegexAdditions.h"
#include "Timeouts.h"

#include <QLoggingCategory>
#include <QNetworkReply>

Q_LOGGING_CATEGORY(lcSession, "quorvel.router.session")

namespace quorvel {

namespace {

const QString kRefusedSessionID = QStringLiteral("0000000000000000");

// The integer at the start of a text ("30" of "30 s"), as the router's numbers are read.
qint64 leadingInteger(const QString &text)
{
    const QString trimmed = text.trimmed();
    int end = 0;
    if (end < trimmed.size() && (trimmed[end] == QLatin1Char('-') || trimmed[end] == QLatin1Char('+')))
        ++end;
    while (end < trimmed.size() && trimmed[end].isDigit())
        ++end;
    return trimmed.left(end).toLongLong();
}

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

    const int newer = retrieveSessionIDForRequest(location, QStringLiteral("sessionlua"), true);
    if (newer == QVSessionNetworkError || newer == QVSessionBlocked) {
        m_sessionResult = newer;
        m_userRights = QVSessionRightBase;
        return;
    }
    if (newer == QVSessionLoggedIn) {
        m_sessionResult = QVSessionLoggedIn;
    } else {
        const int older = retrieveSessionIDForRequest(location, QStringLiteral("session"), false);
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
    const QString page = startWithRequest(location, requestForSessionCommand(command, QString()));
    const QString challenge
        = RegexAdditions::stringByMatching(page, QStringLiteral(".*<Challenge>(.*)</Challenge>.*")).value_or(QString());
    if (challenge.isEmpty()) {
        if (page == RouterAnswerMarkers::networkError()) {
            location->setSessionID(RouterAnswerMarkers::networkError());
            location->setRemoteSessionID(RouterAnswerMarkers::networkError());
            return QVSessionNetworkError;
        }
        return QVSessionNoChallenge;
    }
    if (useLUA) {
        if (!RegexAdditions::isMatchedByRegex(page, QStringLiteral(".*<Rights>(.*)</Rights>.*"))) {
            m_luaType = QVLuaTypeOlderLogin;
            return QVSessionRefused;
        }
        m_luaType = QVLuaTypeWithRights;
    }
    if (hasBlockTimeError(page))
        return QVSessionBlocked;

    const Credentials creds = credentials();
    const QString password = creds.remoteAccess && useLUA ? creds.remotePassWord : creds.passWord;
    if (password.isEmpty()) {
        refuseEmptyPassword(location, creds.remoteAccess && useLUA);
        return QVSessionRefused;
    }
    const QString response = challenge + QLatin1Char('-')
        + RVBoxSystemHelper::md5ResponseFromString(challenge + QLatin1Char('-') + password);
    const QString answer = startWithRequest(location,
        requestForSessionCommand(useLUA ? QStringLiteral("responselua") : QStringLiteral("response"), response));
    if (hasBlockTimeError(answer))
        return QVSessionBlocked;
    if (answer == RouterAnswerMarkers::networkError()) {
        // The answer to the response was lost: a network failure, not a login.
        location->setSessionID(RouterAnswerMarkers::networkError());
        location->setRemoteSessionID(RouterAnswerMarkers::networkError());
        return QVSessionNetworkError;
    }
    return handleSessionLoginOutput(location, answer);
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
        path = QStringLiteral("/login_sid.lua");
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
    const std::shared_ptr<QVPreferences> &location, const RouterExchange::Request &request)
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

bool QVSessionManager::hasBlockTimeError(const QString &page)
{
    const QString blockTime
        = RegexAdditions::stringByMatching(page, QStringLiteral(".*<BlockTime>(.*)</BlockTime>.*")).value_or(QString());
    if (blockTime.isEmpty())
        return false;
    const qint64 seconds = leadingInteger(blockTime);
    if (seconds < 1)
        return false;
    RVApplicationHelper::showAlertWithParams(
        AlertParams { tr_(QStringLiteral("Error")), tr_(QStringLiteral("errorBlockTime")).arg(blockTime), true });
    m_blockUntil = now() + static_cast<double>(seconds);
    NotificationCenter::defaultCenter().post(QStringLiteral("ADDSTATUSBAR"));
    return true;
}

int QVSessionManager::handleSessionLoginOutput(const std::shared_ptr<QVPreferences> &location, const QString &answer)
{
    const QString sessionID
        = RegexAdditions::stringByMatching(answer, QStringLiteral(".*<SID>(.*)</SID>.*")).value_or(QString());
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
        m_hasUserRights = !RegexAdditions::stringByMatching(answer, QStringLiteral(".*<Rights>(.*)</Rights>.*"))
                               .value_or(QString())
                               .isEmpty();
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
