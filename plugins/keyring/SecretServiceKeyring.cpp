#include "SecretServiceKeyring.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcKeyring, "quorvel.keyring")

namespace quorvel {

namespace {

struct JobOutcome
{
    QKeychain::Error error = QKeychain::OtherError;
    QString errorString;
    QByteArray data;
    bool timedOut = false;
};

// Starts the job and spins a local loop until it finishes or the time is up. A job that timed
// out is left to finish on its own and deletes itself then.
JobOutcome runJob(QKeychain::Job *job, int timeoutMs)
{
    JobOutcome outcome;
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
        finished = true;
        outcome.error = done->error();
        outcome.errorString = done->errorString();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done))
            outcome.data = read->binaryData();
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec();
    if (finished) {
        delete job;
    } else {
        outcome.timedOut = true;
        QObject::disconnect(job, nullptr, &loop, nullptr);
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
    }
    return outcome;
}

Error toError(const JobOutcome &outcome, const QString &action)
{
    if (outcome.timedOut)
        return Error{Keyring::Unavailable, action % QStringLiteral(": the secret service did not answer.")};
    switch (outcome.error) {
    case QKeychain::EntryNotFound:
        return Error{Keyring::NotFound, action % QStringLiteral(": no such item.")};
    case QKeychain::NoBackendAvailable:
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return Error{Keyring::Unavailable,
                     action % QStringLiteral(": no secret service is available (") % outcome.errorString
                         % QStringLiteral(").")};
    default:
        return Error{Keyring::Failed, action % QStringLiteral(": ") % outcome.errorString};
    }
}

// QtKeychain queues its jobs on an executor that stays on the thread that first used it, so
// every job of the process runs on this one thread.
class KeyringThread
{
public:
    static KeyringThread &instance()
    {
        static KeyringThread thread;
        return thread;
    }

    void run(const std::function<void()> &work)
    {
        if (QThread::currentThread() == &m_thread)
            work();
        else
            QMetaObject::invokeMethod(m_context, work, Qt::BlockingQueuedConnection);
    }

private:
    KeyringThread()
    {
        m_thread.setObjectName(QStringLiteral("keyring"));
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
        m_thread.start();
    }
    ~KeyringThread()
    {
        m_thread.quit();
        m_thread.wait();
    }

    QThread m_thread;
    QObject *m_context = nullptr;
};

} // namespace

SecretServiceKeyring::SecretServiceKeyring(int timeoutMs) : m_timeoutMs(timeoutMs) {}

SecretServiceKeyring::~SecretServiceKeyring() = default;

void SecretServiceKeyring::runOnKeyringThread(const std::function<void()> &work)
{
    KeyringThread::instance().run(work);
}

Result<QString> SecretServiceKeyring::readPassword(const QString &service, const QString &account)
{
    JobOutcome outcome;
    runOnKeyringThread([&] {
        auto *job = new QKeychain::ReadPasswordJob(service);
        job->setKey(account);
        outcome = runJob(job, m_timeoutMs);
    });
    if (outcome.timedOut || outcome.error != QKeychain::NoError) {
        const Error error = toError(outcome, QStringLiteral("Reading the password of ") % service);
        if (error.code != NotFound)
            qCWarning(lcKeyring).noquote() << error.message;
        return error;
    }
    return QString::fromUtf8(outcome.data);
}

Result<void> SecretServiceKeyring::writePassword(const QString &service, const QString &account,
                                                 const QString &password)
{
    JobOutcome outcome;
    runOnKeyringThread([&] {
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setKey(account);
        job->setBinaryData(password.toUtf8());
        outcome = runJob(job, m_timeoutMs);
    });
    if (outcome.timedOut || outcome.error != QKeychain::NoError) {
        const Error error = toError(outcome, QStringLiteral("Storing the password of ") % service);
        qCWarning(lcKeyring).noquote() << error.message;
        return error;
    }
    return {};
}

Result<void> SecretServiceKeyring::deletePassword(const QString &service, const QString &account)
{
    JobOutcome outcome;
    runOnKeyringThread([&] {
        auto *job = new QKeychain::DeletePasswordJob(service);
        job->setKey(account);
        outcome = runJob(job, m_timeoutMs);
    });
    if (outcome.timedOut || (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)) {
        const Error error = toError(outcome, QStringLiteral("Deleting the password of ") % service);
        qCWarning(lcKeyring).noquote() << error.message;
        return error;
    }
    return {};
}

} // namespace quorvel
