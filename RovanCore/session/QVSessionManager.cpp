/*
 * Runs the router login and keeps its results: currentSessionIDUsePreferences decides whether a
 * request needs a login, and updatedSessionID then loops over loginStep's decisions, sending each
 * exchange through startWithRequest and handing each finding to carryOut. After a login the user's
 * rights and the TR-064 switch are derived, from the user list when it can be read, else from the
 * login answer or defaults. Refused credentials are remembered only as a SHA-256 digest, and an
 * announced block as an absolute time; both stop logins until the credentials change or the time
 * passes. m_theLock serializes logins and session checks, m_fieldsMutex guards credentials, error
 * message and refused key, and thread-local state ties together the threads of one user request.
 */
#include "QVSessionManager.h"

#include "AlertParams.h"
#include "ApplicationAlerts.h"
#include "Clock.h"
#include "LocalizedStrings.h"
#include "LoginAnswer.h"
#include "LoginSteps.h"
#include "NotificationCenter.h"
#include "QVPreferences.h"
#include "RVNetworkHelper.h"
#include "RVStringHelper.h"
#include "Timeouts.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrlQuery>

#include <cmath>

Q_LOGGING_CATEGORY(lcSession, "quorvel.router.session")

namespace quorvel {

namespace {

// The session id a login document carries when a session is not valid; sessionStillValid answers
// false when it sees this one.
const QString kRefusedSessionID = QStringLiteral("0000000000000000");

// Failures that say only that the router was not reached; they get no message of their own.
bool isUnreachableError(const RouterExchange::Outcome &outcome)
{
    // startWithRequest keeps no error message for these, so a timeout or refused connection shows
    // the user no error text of its own.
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

// A login document is a few hundred bytes; anything near this is no login answer.
constexpr qint64 kMaximumLoginAnswerBytes = 64 * 1024;

// The four user-list keys rightsForUserInRecord copies from a user's entry; they match the
// userListKey column of kRightsAreas.
const QString kRightsKeys[] = { QStringLiteral("box_admin_rights"), QStringLiteral("dial_rights"),
    QStringLiteral("nas_rights"), QStringLiteral("phone_rights") };

// Set by setLoginReads and read on whatever thread logs in, hence atomic; while null, the user
// list reads as no record and variables as an empty list, which the rights and TR-064 code treat
// as no answer.
std::atomic<decltype(QVSessionManager::LoginReads::userList)> s_readUserList { nullptr };
std::atomic<decltype(QVSessionManager::LoginReads::variables)> s_readVariables { nullptr };

// An empty result means no answer, never a value; readTR064Switch relies on that to keep the
// lookup pending.
QStringList readVariables(const QStringList &names, const std::shared_ptr<QVPreferences> &location)
{
    const auto read = s_readVariables.load();
    return read ? read(names, location) : QStringList();
}

// Login exchanges running on this thread, lookups of a login included.
thread_local int t_loginDepth = 0;

// Marks a login as running for as long as it lives: it sets the manager's in-login flag and raises
// this thread's depth, and undoes both on destruction, so early returns inside a login leave
// nothing set. Copying is deleted because a copy would lower the depth twice.
class LoginScope
{
public:
    explicit LoginScope(bool &inLogin) : m_inLogin(inLogin)
    {
        m_inLogin = true;
        ++t_loginDepth;
    }
    ~LoginScope()
    {
        --t_loginDepth;
        m_inLogin = false;
    }
    LoginScope(const LoginScope &) = delete;
    LoginScope &operator=(const LoginScope &) = delete;

private:
    // Refers to the manager's flag, so a scope must not outlive its manager.
    bool &m_inLogin;
};

// The request of the user this thread sends commands for, when one was named.
thread_local QVSessionManager::OneUserRequest::Handle t_userRequest;

// Failures after which the router said something, only not an answer that can be read: bytes
// that are no HTTP (the connection then closes as if nothing came), a broken content encoding.
bool isUnreadableFailure(const RouterExchange::Outcome &outcome)
{
    // A timeout never counts as an unreadable answer, so exchangeLoginDocument reports Unreachable
    // for it unless the router had already responded.
    if (outcome.timedOut)
        return false;
    switch (outcome.errorCode) {
    case QNetworkReply::RemoteHostClosedError:
        // A closed connection counts as unreadable only once the request went out; closed before
        // that, the router was simply not reached.
        return outcome.requestSent;
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::UnknownServerError:
    case QNetworkReply::InternalServerError:
        return true;
    default:
        return false;
    }
}

// Text as a router writes its pages: no control characters besides tab and line ends, and UTF-8
// or ISO 8859-1 (which has no characters at 0x80 to 0x9F).
bool isReadableText(const QByteArray &bytes)
{
    // Any byte from 0x80 to 0x9F rules out ISO 8859-1, and only then must the bytes decode as
    // UTF-8. Example: UTF-8 "é" is 0xC3 0xA9, with no byte in that range, so it passes as Latin-1
    // at once; a lone 0x85 forces the UTF-8 check, which then fails.
    bool latin1 = true;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // A NUL, an escape or DEL anywhere makes the whole answer unreadable.
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0x7F)
            return false;
        if (u >= 0x80 && u <= 0x9F)
            latin1 = false;
    }
    if (latin1)
        return true;
    // The decoded text is not used; decoding only runs so that hasError can report invalid UTF-8
    // sequences.
    QStringDecoder utf8(QStringDecoder::Utf8);
    [[maybe_unused]] const QString decoded = utf8.decode(bytes);
    return !utf8.hasError();
}

bool isWebPage(const QByteArray &bytes)
{
    // Compiled once and matched case-insensitively: "<!DOCTYPE HTML" and "<HTML>" match, "<htmlx"
    // does not, since "<html" needs whitespace or '>' after it. fromLatin1 maps every byte to a
    // character, so any bytes can be scanned.
    static const QRegularExpression page(
        QStringLiteral("<!doctype\\s+html|<html[\\s>]"), QRegularExpression::CaseInsensitiveOption);
    return page.match(QString::fromLatin1(bytes)).hasMatch();
}

} // namespace

// True while any LoginScope lives on the calling thread, including the lookups a login runs.
bool QVSessionManager::loginRunningOnThisThread()
{
    return t_loginDepth > 0;
}

// What the threads of one request of the user share: the session managers whose login failed.
struct QVSessionManager::OneUserRequest::Shared
{
    // The pointers serve only as identities to compare; they are never followed.
    bool failed(const QVSessionManager *session) const
    {
        QMutexLocker lock(&mutex);
        return failedLogins.contains(session);
    }
    // Adds each manager at most once; the list only grows while the request's handles live.
    void noteFailed(const QVSessionManager *session)
    {
        QMutexLocker lock(&mutex);
        if (!failedLogins.contains(session))
            failedLogins.append(session);
    }

    mutable QMutex mutex;
    QList<const QVSessionManager *> failedLogins;
};

// Each new request starts with its own empty list of failed logins.
QVSessionManager::OneUserRequest::OneUserRequest()
    : OneUserRequest(std::make_shared<Shared>())
{
}

// Only the first request on a thread is installed; m_holds records that this object installed it,
// so only this object clears it again.
QVSessionManager::OneUserRequest::OneUserRequest(Handle request)
{
    // A request inside another is part of it.
    if (t_userRequest || !request)
        return;
    t_userRequest = std::move(request);
    m_holds = true;
}

QVSessionManager::OneUserRequest::~OneUserRequest()
{
    if (m_holds)
        t_userRequest.reset();
}

// Null when no user request is running on this thread.
QVSessionManager::OneUserRequest::Handle QVSessionManager::OneUserRequest::current()
{
    return t_userRequest;
}

// Lets a job run on another thread as part of the current request. Example: a job handed to a
// worker runs inside a OneUserRequest holding the same Shared, so a login that already failed for
// this request is not sent again there. With no current request the job is returned unchanged.
std::function<void()> QVSessionManager::OneUserRequest::carried(std::function<void()> job)
{
    Handle request = current();
    if (!request)
        return job;
    return [request = std::move(request), job = std::move(job)] {
        const OneUserRequest part(request);
        job();
    };
}

// A function-local static, constructed once on first use even when several threads call at the
// same time.
QVSessionManager &QVSessionManager::sharedInstance()
{
    static QVSessionManager instance;
    return instance;
}

// Seconds since the epoch as a double, e.g. 1500 ms gives 1.5; block and update times are compared
// in this unit.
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

// The location is held weakly, so this is null once nobody else keeps it alive.
std::shared_ptr<QVPreferences> QVSessionManager::currentPreferences() const
{
    QMutexLocker lock(&m_fieldsMutex);
    return m_currentPreferences.lock();
}

// A copy taken under the lock, so the fields read belong to one set of credentials.
QVSessionManager::Credentials QVSessionManager::credentials() const
{
    QMutexLocker lock(&m_fieldsMutex);
    return m_credentials;
}

QByteArray QVSessionManager::credentialsKey(const Credentials &c)
{
    // Only a digest is kept, so that a refused password lies nowhere else in clear.
    const QStringList parts { c.hostName, c.userName, c.passWord, c.remoteHostName, c.remoteUserName,
        c.remotePassWord, QString::number(c.remotesslPort), c.remoteAccess ? QStringLiteral("1") : QStringLiteral("0") };
    // The NUL separators keep fields from running into one another: host "ab" with user "c" hashes
    // differently from host "a" with user "bc".
    return QCryptographicHash::hash(parts.join(QChar(0)).toUtf8(), QCryptographicHash::Sha256);
}

// Uses the location's values as they are now, so credentials edited since the last login compare
// as different; an empty key means nothing was refused.
bool QVSessionManager::isPasswordRefused(const QVPreferences &location) const
{
    const Credentials present { location.hostName(), location.userName(), location.passWord(),
        location.remoteHostName(), location.remoteUserName(), location.remotePassWord(), location.remotesslPort(),
        location.remoteAccess() };
    QMutexLocker lock(&m_fieldsMutex);
    return !m_refusedKey.isEmpty() && m_refusedKey == credentialsKey(present);
}

void QVSessionManager::clearRefusedPassword()
{
    QMutexLocker lock(&m_fieldsMutex);
    m_refusedKey.clear();
}

// Rounds up, so 2.3 seconds left reads as 3 and a passed block as 0.
int QVSessionManager::blockSecondsLeft() const
{
    const double left = m_blockUntil.load() - now();
    return left > 0 ? static_cast<int>(std::ceil(left)) : 0;
}

// A null location changes nothing. The location is stored before waiting for m_theLock, so
// currentPreferences returns it even while another thread's login holds that lock.
void QVSessionManager::currentSessionIDUsePreferences(const std::shared_ptr<QVPreferences> &location)
{
    if (!location)
        return;
    {
        QMutexLocker fields(&m_fieldsMutex);
        m_currentPreferences = location;
    }
    // Serializes this with logins and with sessionStillValid.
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
                m_sessionResult = QVSessionRefused;
                return;
            }
            // Any other credentials clear the memory, so going back to the refused password later
            // is tried again.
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
    // A non-empty session id younger than kSessionLifetimeSeconds is reused without a login; its
    // age is measured from the update time updatedSessionID writes after each successful login.
    if (present - updateTime <= kSessionLifetimeSeconds && !sessionID.isEmpty()) {
        // A look-up that brought no answer during the login is tried again now.
        if (!m_inLogin && !m_lookupRetried && m_sessionResult.load() == QVSessionLoggedIn
            && sessionID != RouterAnswerMarkers::noSessionFirmware() && (m_rightsLookupPending || m_tr064LookupPending)) {
            // Once per login: a router that keeps failing them is not asked with every request.
            m_lookupRetried = true;
            // Marks the retried lookups as part of a login for loginRunningOnThisThread and for
            // the in-login flag checked above.
            const LoginScope scope(m_inLogin);
            if (m_rightsLookupPending)
                assignUserRights(location);
            if (m_tr064LookupPending)
                readTR064Switch(location);
        }
        return;
    }
    // A login that failed before in the same request of the user would fail alike: the router
    // is not asked again, and the user is not told twice.
    // Jobs of the request on other threads wait for this lock while the login runs, and then
    // find it failed.
    const OneUserRequest::Handle request = t_userRequest;
    // Another thread of the same request may have failed this login while this one waited for
    // m_theLock.
    if (request && request->failed(this))
        return;
    const LoginScope scope(m_inLogin);
    // Each new login allows one more retry of lookups that brought no answer.
    m_lookupRetried = false;
    updatedSessionID(location);
    // Only failures are recorded; a successful login leaves the request free to use the session.
    if (request && m_sessionResult.load() != QVSessionLoggedIn)
        request->noteFailed(this);
}

void QVSessionManager::updatedSessionID(const std::shared_ptr<QVPreferences> &location)
{
    // Per-login state is reset before the first exchange; startWithRequest sets the certificate
    // flags again when an exchange meets a certificate matter.
    m_hasUserRights = false;
    m_luaType = QVLuaTypeNone;
    m_csvType = QVCsvTypeUnknown;
    m_loginAnswerUnreadable = false;
    m_certificateChanged = false;
    m_certificateUnconfirmed = false;

    // The decisions are loginStep's; here the exchanges run and what each step found is done.
    LoginStep step = loginStep(LoginExchange::Start, LoginReply(), loginFacts(*location));
    // loginStep, started with Start and an empty reply, names the first exchange; each reply then
    // decides the next one until it answers Done.
    while (step.next != LoginExchange::Done) {
        const LoginExchange sent = step.next;
        const LoginReply reply = exchangeLoginDocument(location, requestForLoginExchange(sent, step.response));
        // The facts are read again for every step, since carryOut may just have noted that the
        // router has session ids.
        step = loginStep(sent, reply, loginFacts(*location));
        carryOut(location, step, reply.answer);
    }
    // Only the final step, whose next is Done, carries the outcome.
    m_sessionResult = step.result;
    if (step.result != QVSessionLoggedIn) {
        // A failed login leaves only the base rights, with the TR-064 bit cleared too.
        m_userRights = QVSessionRightBase;
        return;
    }

    // Only the update time of the connection in use is set, which is the time
    // currentSessionIDUsePreferences measures the session's age from.
    if (credentials().remoteAccess)
        location->setRemoteUpdateTime(now());
    else
        location->setUpdateTime(now());

    // assignDefaultUserRights overwrites every bit, TR-064 included, so that bit is saved first.
    const bool hadTR064 = m_userRights.load() & RightTR064;
    if (m_hasUserRights.load())
        assignUserRights(location);
    else
        assignDefaultUserRights();
    // A switch that could not be read keeps what the router said before.
    if (hadTR064)
        m_userRights |= RightTR064;
    // The fresh read then decides; when it gets no answer, the restored bit stays and the lookup
    // is marked pending.
    readTR064Switch(location);
}

// Combines the location's remembered session-id flag with the credentials this manager took from
// the location.
LoginFacts QVSessionManager::loginFacts(const QVPreferences &location) const
{
    const Credentials creds = credentials();
    return LoginFacts { location.routerHasSessionIDs(), creds.remoteAccess, creds.passWord, creds.remotePassWord };
}

void QVSessionManager::carryOut(
    const std::shared_ptr<QVPreferences> &location, const LoginStep &step, const LoginAnswer &answer)
{
    using Finding = LoginStep::Finding;
    // Applied for every step before its finding, including steps after which the login goes on.
    if (step.showedSessionIDs)
        location->noteRouterHasSessionIDs();
    if (step.luaType >= 0)
        m_luaType = step.luaType;
    switch (step.finding) {
    case Finding::None:
    case Finding::NoSessionID:
        break;
    case Finding::Unreachable:
        // Both the local and the remote slot get the marker, whichever connection was used;
        // sessionStillValid treats it as having no session.
        location->setSessionID(RouterAnswerMarkers::networkError());
        location->setRemoteSessionID(RouterAnswerMarkers::networkError());
        break;
    case Finding::Unreadable:
        loginAnswerUnreadable(step.why);
        break;
    case Finding::Blocked:
        hasBlockTimeError(answer);
        break;
    case Finding::NoPassword:
        refuseEmptyPassword(location, step.remotePasswordMissing);
        break;
    case Finding::ChallengeUnusable:
        qCWarning(lcSession) << "login challenge not usable; not answered";
        break;
    case Finding::PasswordRefused:
        // Records the refused credentials and any announced block besides alerting.
        handlePasswordRefused(answer);
        break;
    case Finding::LoggedIn:
        handleSessionLoginOutput(location, answer);
        break;
    case Finding::NoSessionIDs:
        // Firmware without session ids: every request carries the password instead.
        location->setSessionID(RouterAnswerMarkers::noSessionFirmware());
        location->setRemoteSessionID(RouterAnswerMarkers::noSessionFirmware());
        location->setLoginError(false);
        location->setErrorMessageShown(false);
        break;
    }
}

// The pending flag is cleared first and set again only when the read brings no answer.
void QVSessionManager::readTR064Switch(const std::shared_ptr<QVPreferences> &location)
{
    m_tr064LookupPending = false;
    const QStringList values
        = readVariables({ QStringLiteral("tr064:settings/enabled") }, location);
    if (values.isEmpty()) {
        // No answer is not "switched off": asked again at the next request.
        m_tr064LookupPending = true;
        return;
    }
    // Only "1" sets the bit; any other answer clears it.
    if (values.first() == QLatin1String("1"))
        m_userRights |= RightTR064;
    else
        m_userRights &= ~quint32(RightTR064);
}

std::optional<bool> QVSessionManager::sessionStillValid(const std::shared_ptr<QVPreferences> &location)
{
    // No answer means undecided: no lua login type known from the last login, or no real session
    // id to check.
    if (!location || m_luaType.load() == QVLuaTypeNone)
        return std::nullopt;
    // Serialized with logins, so a check never runs in the middle of one.
    QMutexLocker lock(&m_theLock);
    const bool remote = location->remoteAccess();
    const QString sessionID = remote ? location->remoteSessionID() : location->sessionID();
    if (sessionID.isEmpty() || sessionID == RouterAnswerMarkers::noSessionFirmware()
        || sessionID == RouterAnswerMarkers::networkError())
        return std::nullopt;
    // A GET on the newer login document with the session id appended, which makes the router
    // answer for that session.
    RouterExchange::Request request = requestForSessionCommand(QStringLiteral("sessionlua"), QString());
    QUrlQuery query(request.url);
    query.addQueryItem(QStringLiteral("sid"), sessionID);
    request.url.setQuery(query);
    const LoginAnswer answer = parseLoginAnswer(startWithRequest(location, request).toUtf8());
    // Example: a login document whose session id equals kRefusedSessionID gives false, any other
    // non-empty id true, and anything not a login document no answer.
    if (!answer.isSessionInfo || answer.sid.isEmpty())
        return std::nullopt;
    return answer.sid != kRefusedSessionID;
}

RouterExchange::Request QVSessionManager::requestForSessionCommand(
    const QString &command, const QString &parameter) const
{
    const Credentials creds = credentials();
    // Remote access goes over HTTPS to the remote host and TLS port, local access over plain HTTP
    // to the host name.
    const QString base = creds.remoteAccess ? QString(QStringLiteral("https://") + creds.remoteHostName
                             + QLatin1Char(':') + QString::number(creds.remotesslPort))
                                            : QString(QStringLiteral("http://") + creds.hostName);
    QString path;
    QString body;
    // Each command picks a path and a form body; an unknown command leaves both empty, which gives
    // a GET on the base address.
    if (command == QLatin1String("session")) {
        path = QStringLiteral("/cgi-bin/webcm");
        body = QStringLiteral("getpage=..%2Fhtml%2Flogin_sid.xml");
    } else if (command == QLatin1String("sessionlua")) {
        // Routers since FRITZ!OS 7.24 then offer the PBKDF2 challenge; older ones ignore it.
        path = QStringLiteral("/login_sid.lua?version=2");
    } else if (command == QLatin1String("responselua")) {
        path = QStringLiteral("/login_sid.lua");
        body = QStringLiteral("response=") + RVStringHelper::urlencode(parameter);
        // Remote logins always send the remote user name, even an empty one; local logins add a
        // user name only when one is set.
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
    // A non-empty body makes the request a form-encoded POST; without one the method stays at the
    // Request default.
    if (!body.isEmpty()) {
        request.method = QByteArrayLiteral("POST");
        request.body = body.toUtf8();
        request.headers.append(
            { QByteArrayLiteral("Content-type"), QByteArrayLiteral("application/x-www-form-urlencoded") });
    }
    // Remote requests also carry HTTP Basic authorization with the remote account.
    if (creds.remoteAccess)
        request.headers.append({ QByteArrayLiteral("Authorization"),
            RouterExchange::basicAuthorization(creds.remoteUserName, creds.remotePassWord) });
    return request;
}

// Logs the reason at info level, marks this login's answer as unreadable and shows an alert that
// says nothing about the password.
int QVSessionManager::loginAnswerUnreadable(const QString &why)
{
    qCInfo(lcSession).noquote() << why;
    m_loginAnswerUnreadable = true;
    ApplicationAlerts::showAlertWithParams(
        AlertParams { tr_(QStringLiteral("Error")), tr_(QStringLiteral("errorLoginAnswerUnreadable")), false });
    return QVSessionRefused;
}

// Start and Done have no exchange of their own, so they get a default Request.
RouterExchange::Request QVSessionManager::requestForLoginExchange(LoginExchange exchange, const QString &response) const
{
    switch (exchange) {
    case LoginExchange::NewerPage:
        return requestForSessionCommand(QStringLiteral("sessionlua"), QString());
    case LoginExchange::NewerResponse:
        return requestForSessionCommand(QStringLiteral("responselua"), response);
    case LoginExchange::OlderPage:
        return requestForSessionCommand(QStringLiteral("session"), QString());
    case LoginExchange::OlderResponse:
        return requestForSessionCommand(QStringLiteral("response"), response);
    case LoginExchange::Start:
    case LoginExchange::Done:
        break;
    }
    return {};
}

LoginReply QVSessionManager::exchangeLoginDocument(
    const std::shared_ptr<QVPreferences> &location, const RouterExchange::Request &request)
{
    RouterExchange::Outcome outcome;
    startWithRequest(location, request, &outcome);
    LoginReply page;
    page.status = outcome.status;
    using Kind = LoginReply::Kind;
    // Example: a certificate that changed gives Unreachable even when the router had responded,
    // since the answer is not to be read at all.
    if (outcome.failed) {
        // Not reached, or its certificate refused: the router does not answer. An answer broken
        // off after its header, or bytes that are no HTTP answer: it answered, unreadably.
        const bool answered = outcome.responded || isUnreadableFailure(outcome);
        page.kind = answered && !outcome.certificateChanged ? Kind::Unreadable : Kind::Unreachable;
        return page;
    }
    // No response although nothing failed, or an answer cut off at kMaximumLoginAnswerBytes, is
    // unreadable.
    if (!outcome.responded || outcome.tooLarge) {
        page.kind = Kind::Unreadable;
        return page;
    }
    const QByteArray &bytes = outcome.bytes;
    // Example: a 200 with a login document is a Document; a 200 with readable HTML but no login
    // document is Missing; a 200 with binary bytes is Unreadable.
    if (outcome.status >= 200 && outcome.status < 300) {
        page.answer = parseLoginAnswer(bytes);
        if (page.answer.isSessionInfo)
            page.kind = Kind::Document;
        else
            page.kind = isReadableText(bytes) && isWebPage(bytes) ? Kind::Missing : Kind::Unreadable;
        return page;
    }
    // No such page, or one the router keeps closed; anything else (a server error, a redirect
    // to who knows where) is no answer to read.
    const bool noPage = outcome.status == 404 || outcome.status == 401 || outcome.status == 403;
    // Example: a 404, 401 or 403 with readable text is Missing; a 500 or a 302 is Unreadable
    // whatever it carries.
    page.kind = noPage && isReadableText(bytes) ? Kind::Missing : Kind::Unreadable;
    return page;
}

QString QVSessionManager::startWithRequest(const std::shared_ptr<QVPreferences> &location,
    const RouterExchange::Request &request, RouterExchange::Outcome *result)
{
    // Login exchanges have their own limits: a time for the first response, a time the answer may
    // stall, and a cap on its size.
    RouterExchange::Options options;
    options.firstResponseMs = Timeouts::routerLoginMs.load();
    options.stallMs = Timeouts::routerStallMs.load();
    options.maxAnswerBytes = kMaximumLoginAnswerBytes;
    options.location = location;
    // A 401 shows its alert once and then sets the location's login error; no further alert comes
    // until handleSessionLoginOutput or the NoSessionIDs finding clears it.
    options.onResponse = [location](int status) {
        if (status != 401 || location->loginError())
            return;
        location->setLoginError(true);
        const bool emptyRemote = location->remoteAccess() && location->remotePassWord().isEmpty();
        ApplicationAlerts::showAlertWithParams(AlertParams::make(tr_(QStringLiteral("Error")),
            tr_(emptyRemote ? QStringLiteral("errorWrongPassEmptyRemote") : QStringLiteral("errorWrongRemoteLogin"))));
    };
    const RouterExchange::Outcome outcome = RouterExchange::run(request, options);
    // These flags are only ever set here; updatedSessionID clears them at the start of each login.
    if (outcome.certificateChanged)
        m_certificateChanged = true;
    if (outcome.certificateAsked)
        m_certificateUnconfirmed = true;
    if (outcome.failed) {
        const bool network = RVNetworkHelper::isInternetConnection();
        qCInfo(lcSession).noquote()
            << QStringLiteral("Session didFailWithError %1 %2").arg(outcome.errorCode).arg(outcome.errorString);
        qCInfo(lcSession).noquote() << QStringLiteral("Session network available: %1").arg(network ? 1 : 0);
        QMutexLocker lock(&m_fieldsMutex);
        // A refused certificate has its own message (the pinning said it), and one put to the
        // user has the question: no second one here.
        if (network && !isUnreachableError(outcome) && !outcome.certificateChanged && !outcome.certificateAsked)
            m_errorMessage = QStringLiteral("%1 (%2)").arg(outcome.errorString).arg(outcome.errorCode);
        else
            m_errorMessage.clear();
    }
    // The outcome is optional; sessionStillValid passes none and reads only the text.
    if (result)
        *result = outcome;
    // The answer is returned as ASCII text; exchangeLoginDocument ignores it and classifies
    // outcome.bytes instead.
    return RouterExchange::answerText(outcome, RouterExchange::Encoding::Ascii);
}

void QVSessionManager::refuseEmptyPassword(const std::shared_ptr<QVPreferences> &location, bool remote)
{
    // Never a login with an empty password: say why there is none instead.
    const auto source = location->passWordSource();
    const bool keyringDown = source == QVPreferences::PasswordSource::KeyringUnavailable;
    const bool keyringRefused = source == QVPreferences::PasswordSource::KeyringRefused;
    // A missing remote password comes first, then a refused keyring, then an unavailable one, then
    // no password stored at all.
    const QString key = remote ? QStringLiteral("errorWrongPassEmptyRemote")
        : keyringRefused       ? QStringLiteral("errorKeyringRefused")
        : keyringDown          ? QStringLiteral("errorKeyringUnavailable")
                               : QStringLiteral("errorNoStoredPassword");
    qCWarning(lcSession).noquote() << "not logging in to" << location->hostName() << "without a password:"
                                   << (remote           ? "no remote password"
                                          : keyringRefused ? "the keyring was not opened"
                                          : keyringDown    ? "keyring not available"
                                                           : "none stored");
    // Sets the login error so the 401 alert in startWithRequest does not follow this one.
    location->setLoginError(true);
    ApplicationAlerts::showAlertWithParams(AlertParams::make(tr_(QStringLiteral("Error")), tr_(key)));
}

bool QVSessionManager::hasBlockTimeError(const LoginAnswer &page)
{
    // Under one second counts as no block: nothing is shown or stored, and the caller gets false.
    const qint64 seconds = page.blockSeconds();
    if (seconds < 1)
        return false;
    ApplicationAlerts::showAlertWithParams(AlertParams { tr_(QStringLiteral("Error")),
        tr_(QStringLiteral("errorBlockTime")).arg(QString::number(seconds)), true });
    // Example: 30 announced seconds set the block to now plus 30, and
    // currentSessionIDUsePreferences starts no login before then unless the session is logged in.
    m_blockUntil = now() + static_cast<double>(seconds);
    NotificationCenter::defaultCenter().post(QStringLiteral("ADDSTATUSBAR"));
    return true;
}

void QVSessionManager::handleSessionLoginOutput(
    const std::shared_ptr<QVPreferences> &location, const LoginAnswer &answer)
{
    // The session id goes to the slot of the connection this login used, never to both.
    if (credentials().remoteAccess)
        location->setRemoteSessionID(answer.sid);
    else
        location->setSessionID(answer.sid);
    location->setLoginError(false);
    location->setErrorMessageShown(false);
    // updatedSessionID reads this flag to choose the user-list lookup over the default rights; the
    // rights themselves are kept for rightsFromLoginAnswer's fallback.
    m_hasUserRights = !answer.rights.isEmpty();
    m_loginRights.clear();
    for (const LoginAnswer::Right &right : answer.rights)
        m_loginRights.append({ right.name, right.access });
}

void QVSessionManager::handlePasswordRefused(const LoginAnswer &answer)
{
    qCInfo(lcSession) << "the router refused the password";
    {
        QMutexLocker lock(&m_fieldsMutex);
        // The key is taken from the credentials this login sent, so currentSessionIDUsePreferences
        // refuses exactly those next time.
        m_refusedKey = credentialsKey(m_credentials);
    }
    if (const qint64 seconds = answer.blockSeconds(); seconds > 0) {
        m_blockUntil = now() + static_cast<double>(seconds);
        NotificationCenter::defaultCenter().post(QStringLiteral("ADDSTATUSBAR"));
    }
    ApplicationAlerts::showAlertWithParams(
        AlertParams { tr_(QStringLiteral("Error")), tr_(QStringLiteral("errorWrongPass")), false });
}

namespace {

// The router's rights areas: their names in the user list and in the login answer, and the
// session's bits for no, local and remote access.
struct RightsArea
{
    // The area's key in the router's user list, and its name in the login answer's rights.
    const char *userListKey;
    const char *loginName;
    quint32 none, local, remote;
};

// One row per rights area, in the same four areas as kRightsKeys; assignUserRights and
// rightsFromLoginAnswer both walk it.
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
    const auto userList = s_readUserList.load();
    const std::optional<QJsonObject> record = userList ? userList(location) : std::nullopt;
    // The TR-064 bit is not part of the rights lookup, so it is carried over into every result
    // below.
    const quint32 tr064 = m_userRights.load() & RightTR064;
    if (!record) {
        // A timeout or a failed exchange is no answer about the rights: keep those the router
        // last gave, else those its login answer named, and ask again at the next request.
        qCInfo(lcSession) << "the router's user list could not be read; asked again at the next request";
        m_rightsLookupPending = true;
        const Credentials creds = credentials();
        // Rights looked up earlier are reused only while the user name is unchanged; otherwise the
        // login answer's rights stand in.
        const bool sameUser = m_lookedUpRights && m_lookedUpUser == creds.userName;
        m_userRights = (sameUser ? *m_lookedUpRights : rightsFromLoginAnswer(creds.remoteAccess)) | tr064;
        return;
    }
    const QMap<QString, QString> rights = rightsForUserInRecord(credentials().userName, record);
    quint32 bits = QVSessionRightBase;
    // An empty map, meaning no matching user and no compatibility mode, gives the None bit in
    // every area.
    if (rights.isEmpty()) {
        bits |= RightBoxAdminNone | QVSessionRightDialNone | RightNASNone | QVSessionRightPhoneNone;
        m_lookedUpRights = bits;
        m_lookedUpUser = credentials().userName;
        m_userRights = bits | tr064;
        return;
    }
    // For each area "0" gives none, "3" local and "5" local plus remote; any other or missing
    // value sets no bit for that area. Example: dial_rights "5" gives DialLocal and DialRemote.
    for (const RightsArea &row : kRightsAreas) {
        const QString value = rights.value(QLatin1String(row.userListKey));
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
            if (name.compare(QLatin1String(area.loginName), Qt::CaseInsensitive) == 0 && access.toInt() > 0)
                granted = true;
        }
        // Example: a right named "dial" with access "2" gives DialLocal and DialRemote over remote
        // access, only DialLocal locally; an area not named, or with access 0, gets its None bit.
        bits |= !granted ? area.none : remote ? area.local | area.remote : area.local;
    }
    return bits;
}

void QVSessionManager::assignDefaultUserRights()
{
    const Credentials creds = credentials();
    // NAS always gets its None bit. Remote access grants the other three areas locally and
    // remotely; a local login with a user name grants them locally; a local login without one gets
    // no further bits.
    quint32 bits = QVSessionRightBase | RightNASNone;
    if (creds.remoteAccess) {
        bits |= QVSessionRightDialLocal | QVSessionRightDialRemote | QVSessionRightPhoneLocal
            | QVSessionRightPhoneRemote | RightBoxAdminLocal | RightBoxAdminRemote;
    } else if (!creds.userName.isEmpty()) {
        bits |= RightBoxAdminLocal | QVSessionRightDialLocal | QVSessionRightPhoneLocal;
    }
    m_userRights = bits;
}

// Either lookup may be null; reads through a null one count as bringing no answer.
void QVSessionManager::setLoginReads(const LoginReads &reads)
{
    s_readUserList.store(reads.userList);
    s_readVariables.store(reads.variables);
}

QString QVSessionManager::md5ResponseFromString(const QString &text)
{
    // Each character becomes two UTF-16 little-endian bytes, with any character above 0xFF
    // replaced by '.', and the MD5 digest is returned in lowercase hex. Example: "a" is hashed as
    // the bytes 0x61 0x00.
    QByteArray utf16le;
    utf16le.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t unit = c.unicode() > 0xFF ? u'.' : c.unicode();
        utf16le.append(static_cast<char>(unit & 0xFF));
        utf16le.append(static_cast<char>(unit >> 8));
    }
    return QString::fromLatin1(QCryptographicHash::hash(utf16le, QCryptographicHash::Md5).toHex());
}

QMap<QString, QString> QVSessionManager::rightsForUserInRecord(
    const QString &userName, const std::optional<QJsonObject> &record)
{
    QMap<QString, QString> rights;
    if (!record)
        return rights;
    // User names are matched case-insensitively, and the first matching entry decides; only the
    // rights keys it actually contains are copied, as strings.
    const QString wanted = userName.toUpper();
    for (const QJsonValue &entry : record->value(QStringLiteral("users")).toArray()) {
        const QJsonObject user = entry.toObject();
        if (user.value(QStringLiteral("name")).toString().toUpper() != wanted)
            continue;
        for (const QString &key : kRightsKeys) {
            if (user.contains(key))
                rights.insert(key, user.value(key).toVariant().toString());
        }
        return rights;
    }
    // With no matching user, compatibility mode "1" grants a fixed set of rights; otherwise the
    // map stays empty, which assignUserRights reads as no rights at all.
    if (record->value(QStringLiteral("compatibility_mode")).toVariant().toString() == QLatin1String("1")) {
        rights.insert(QStringLiteral("box_admin_rights"), QStringLiteral("5"));
        rights.insert(QStringLiteral("dial_rights"), QStringLiteral("5"));
        rights.insert(QStringLiteral("phone_rights"), QStringLiteral("5"));
        rights.insert(QStringLiteral("nas_rights"), QStringLiteral("0"));
    }
    return rights;
}

} // namespace quorvel
