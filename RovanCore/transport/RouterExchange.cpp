#include "RouterExchange.h"

#include "Base64.h"
#include "MainThread.h"
#include "QVPreferences.h"
#include "RVCertificatePinning.h"

#include <QAuthenticator>
#include <QMutex>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QThreadStorage>
#include <QTimer>

#include <algorithm>
#include <atomic>

Q_LOGGING_CATEGORY(lcExchange, "quorvel.router.exchange")

namespace quorvel {

namespace {

QNetworkAccessManager *newManager(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    // Credentials and session ids must never follow a redirect to another place.
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return manager;
}

// One manager per thread: a manager belongs to the thread that made it.
QNetworkAccessManager *threadManager()
{
    if (QCoreApplication::instance() && isMainThread()) {
        static QPointer<QNetworkAccessManager> mainManager;
        if (!mainManager)
            mainManager = newManager(QCoreApplication::instance());
        return mainManager;
    }
    static QThreadStorage<QNetworkAccessManager *> managers;
    if (!managers.hasLocalData())
        managers.setLocalData(newManager(nullptr));
    return managers.localData();
}

// Errors that only describe the HTTP status of an answer that did arrive.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    const int code = error;
    return (code >= 201 && code <= 299) || (code >= 301 && code <= 399) || (code >= 401 && code <= 499);
}

bool sameHost(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// The pair that may answer a challenge from url: the remote credentials for the remote host,
// the local ones for the home host, nothing for any other place.
std::optional<std::pair<QString, QString>> credentialsFor(
    const QVPreferences &location, const QUrl &url, RouterExchange::Credentials kind)
{
    const QString host = url.host();
    if (location.remoteAccess()) {
        if (url.scheme() == QLatin1String("https") && sameHost(host, location.remoteHostName())
            && url.port(443) == location.remotesslPort())
            return std::make_pair(location.remoteUserName(), location.remotePassWord());
        return std::nullopt;
    }
    if (!sameHost(host, RouterExchange::hostOf(location.hostName())))
        return std::nullopt;
    QString user = location.userName();
    if (user.isEmpty() && kind == RouterExchange::Credentials::Soap)
        user = QStringLiteral("dslf-config");
    return std::make_pair(user, location.passWord());
}

// The exchanges in flight, so that the program's end can abort them from another thread.
struct Running
{
    QEventLoop *loop;
    std::function<void()> abort;
    RouterExchange::CancelFlag flag;
};
QMutex s_runningMutex;
QList<Running *> s_running;
std::atomic<bool> s_aborted{false};
// The cancel flag of the thread's running job, if any.
thread_local RouterExchange::CancelFlag t_cancelFlag;

bool isCancelledHere()
{
    return RouterExchange::isAborted() || (t_cancelFlag && t_cancelFlag->load());
}

// Registered for the scope of one exchange; the abort is queued to the exchange's own thread.
class RunningScope
{
public:
    RunningScope(QEventLoop *loop, std::function<void()> abort) : m_entry{loop, std::move(abort), t_cancelFlag}
    {
        QMutexLocker lock(&s_runningMutex);
        s_running.append(&m_entry);
    }
    ~RunningScope()
    {
        QMutexLocker lock(&s_runningMutex);
        s_running.removeOne(&m_entry);
    }
    RunningScope(const RunningScope &) = delete;
    RunningScope &operator=(const RunningScope &) = delete;

private:
    Running m_entry;
};

} // namespace

void RouterExchange::abortAll()
{
    s_aborted.store(true);
    QMutexLocker lock(&s_runningMutex);
    // Posting under the lock: an exchange leaves the list before its loop is destroyed.
    for (Running *running : std::as_const(s_running))
        QMetaObject::invokeMethod(running->loop, running->abort, Qt::QueuedConnection);
}

bool RouterExchange::isAborted()
{
    return s_aborted.load();
}

void RouterExchange::cancel(const CancelFlag &flag)
{
    if (!flag)
        return;
    flag->store(true);
    QMutexLocker lock(&s_runningMutex);
    for (Running *running : std::as_const(s_running)) {
        if (running->flag == flag)
            QMetaObject::invokeMethod(running->loop, running->abort, Qt::QueuedConnection);
    }
}

bool RouterExchange::isCancelled()
{
    return isCancelledHere();
}

RouterExchange::CancelScope::CancelScope(CancelFlag flag)
    : m_previous(std::exchange(t_cancelFlag, std::move(flag)))
{
}

RouterExchange::CancelScope::~CancelScope()
{
    t_cancelFlag = std::move(m_previous);
}

QByteArray RouterExchange::basicAuthorization(const QString &user, const QString &password)
{
    const QByteArray pair = (user + QLatin1Char(':') + password).toLatin1();
    const std::string encoded = Base64::encode(
        reinterpret_cast<const unsigned char *>(pair.constData()), static_cast<std::size_t>(pair.size()));
    return QByteArrayLiteral("Basic ") + QByteArray::fromStdString(encoded);
}

QString RouterExchange::hostOf(const QString &hostSetting)
{
    const QUrl url(QStringLiteral("http://") + hostSetting);
    return url.isValid() && !url.host().isEmpty() ? url.host() : hostSetting;
}

QString RouterExchange::decode(const QByteArray &bytes, Encoding encoding)
{
    // Bytes outside ASCII are kept as Latin-1 rather than dropped.
    return encoding == Encoding::Utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

QString RouterExchange::answerText(const Outcome &outcome, Encoding encoding)
{
    if (outcome.failed)
        return QStringLiteral("-2");
    if (!outcome.responded || outcome.tooLarge)
        return QString();
    return decode(outcome.bytes, encoding);
}

std::optional<QByteArray> RouterExchange::encode(const QString &text, Encoding encoding)
{
    if (encoding == Encoding::Utf8)
        return text.toUtf8();
    if (!std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; }))
        return std::nullopt;
    return text.toLatin1();
}

RouterExchange::Outcome RouterExchange::run(const Request &request, const Options &options)
{
    Outcome outcome;
    if (isCancelledHere())
        return outcome;
    QNetworkAccessManager *manager = threadManager();

    QNetworkRequest netRequest(request.url);
    for (const auto &[name, value] : request.headers)
        netRequest.setRawHeader(name, value);
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    netRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    QNetworkReply *reply = request.body.isNull() && request.method == "GET"
        ? manager->get(netRequest)
        : manager->sendCustomRequest(netRequest, request.method, request.body);

    QEventLoop loop;
    QTimer firstTimer;
    firstTimer.setSingleShot(true);
    QTimer stallTimer;
    stallTimer.setSingleShot(true);
    QTimer answerTimer;
    answerTimer.setSingleShot(true);
    bool done = false;
    int challenges = 0;
    // The marker is looked for in the bytes, written as the answer is: the download is not
    // decoded here. A marker that the answer's encoding cannot write never arrives.
    QByteArray marker;
    if (!options.cancelOnString.isEmpty() && options.cancelOnString != QLatin1String(";;"))
        marker = encode(options.cancelOnString, options.encoding).value_or(QByteArray());
    const bool watchMarker = !marker.isEmpty();
    qsizetype searchedUpTo = 0;

    // Drops only this exchange's own connections: the reply's link to Qt's HTTP worker must stay,
    // or the worker never hears of the abort and keeps the request, and its connection to the
    // router, open.
    auto stopListening = [&] { QObject::disconnect(reply, nullptr, &loop, nullptr); };
    auto finish = [&] {
        if (done)
            return;
        done = true;
        firstTimer.stop();
        stallTimer.stop();
        answerTimer.stop();
        loop.quit();
    };
    // Ends the exchange before its answer is complete.
    auto abandon = [&] {
        stopListening();
        reply->abort();
        finish();
    };
    auto giveUp = [&] {
        outcome.failed = true;
        outcome.timedOut = true;
        abandon();
    };
    auto dropTooLarge = [&] {
        qCInfo(lcExchange) << "answer larger than" << options.maxAnswerBytes << "bytes dropped";
        outcome.tooLarge = true;
        outcome.bytes = QByteArray();
        abandon();
    };
    auto noteResponse = [&] {
        if (outcome.responded)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        outcome.responded = true;
        outcome.status = status.toInt();
        outcome.bytes.clear();
        searchedUpTo = 0;
        firstTimer.stop();
        stallTimer.start(options.stallMs);
        if (!answerTimer.isActive())
            answerTimer.start(options.answerMs);
        if (options.onResponse)
            options.onResponse(outcome.status);
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > options.maxAnswerBytes)
            dropTooLarge();
    };
    // False when the answer outgrew the cap and the exchange ended.
    auto take = [&] {
        if (outcome.bytes.size() + reply->bytesAvailable() > options.maxAnswerBytes) {
            dropTooLarge();
            return false;
        }
        outcome.bytes += reply->readAll();
        return true;
    };

    QObject::connect(&firstTimer, &QTimer::timeout, &loop, [&] {
        if (!outcome.responded) {
            qCInfo(lcExchange) << "customCancel";
            giveUp();
        }
    });
    QObject::connect(&stallTimer, &QTimer::timeout, &loop, [&] {
        qCInfo(lcExchange) << "answer stalled";
        giveUp();
    });
    QObject::connect(&answerTimer, &QTimer::timeout, &loop, [&] {
        qCInfo(lcExchange) << "answer too slow";
        giveUp();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, [&] { outcome.requestSent = true; });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, noteResponse);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        noteResponse();
        if (done || !take())
            return;
        stallTimer.start(options.stallMs);
        // Only the new bytes and enough before them to hold a marker split across reads.
        const qsizetype from = qMax<qsizetype>(0, searchedUpTo - marker.size() + 1);
        searchedUpTo = outcome.bytes.size();
        if (watchMarker && outcome.bytes.indexOf(marker, from) >= 0)
            abandon();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
        noteResponse();
        if (done || !take())
            return;
        const QNetworkReply::NetworkError error = reply->error();
        if (error != QNetworkReply::NoError && !(outcome.responded && isHttpStatusError(error))) {
            outcome.failed = true;
            outcome.errorCode = error;
            outcome.errorString = reply->errorString();
            outcome.bytes.clear();
            qCInfo(lcExchange) << "RVConnection didFailWithError" << error << reply->errorString();
        }
        finish();
    });
    QObject::connect(reply, &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError> &errors) {
        QSslCertificate certificate = reply->sslConfiguration().peerCertificate();
        if (certificate.isNull() && !errors.isEmpty())
            certificate = errors.first().certificate();
        // The user may take a while to answer; that is no router delay.
        const bool waiting = firstTimer.isActive();
        firstTimer.stop();
        const QUrl url = reply->url();
        if (RVCertificatePinning::acceptCertificate(options.location, url.host(), url.port(443), certificate))
            reply->ignoreSslErrors(errors);
        else if (options.location && !options.location->remoteCertSHA256().isEmpty())
            outcome.certificateChanged = true;
        else
            outcome.certificateAsked = true;
        if (waiting && !done)
            firstTimer.start(options.firstResponseMs);
    });
    QObject::connect(manager, &QNetworkAccessManager::authenticationRequired, &loop,
        [&](QNetworkReply *challenged, QAuthenticator *authenticator) {
            if (challenged != reply)
                return;
            // A second challenge means the first answer was refused: let the 401 through.
            if (++challenges > 1 || !options.location)
                return;
            const auto pair = credentialsFor(*options.location, reply->url(), options.credentials);
            if (!pair) {
                qCInfo(lcExchange) << "challenge from a foreign host cancelled:" << reply->url().host();
                return;
            }
            authenticator->setUser(pair->first);
            authenticator->setPassword(pair->second);
        });

    const RunningScope running(&loop, [&] {
        if (done)
            return;
        qCInfo(lcExchange) << "aborted";
        outcome = Outcome();
        abandon();
    });
    firstTimer.start(options.firstResponseMs);
    // An abort that came before the registration is not queued; look again.
    if (isCancelledHere()) {
        outcome = Outcome();
        finish();
    }
    if (!done)
        loop.exec();

    stopListening();
    if (!reply->isFinished())
        reply->abort();
    delete reply;
    return outcome;
}

} // namespace quorvel
