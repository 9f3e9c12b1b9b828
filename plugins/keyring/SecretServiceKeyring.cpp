#include "SecretServiceKeyring.h"

#include "SecretPrompt.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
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

const QString kSecretsService = QStringLiteral("org.freedesktop.secrets");
const QString kSecretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString kSecretsInterface = QStringLiteral("org.freedesktop.Secret.Service");
// A person answers the prompt: give them longer than the service gets for an answer.
constexpr int kPromptTimeoutMs = 120000;

// The keyring's own connection to the session bus. The program's shared one hands signals over
// through a thread that may be waiting for this very keyring (a read from the main thread), so
// the end of a prompt would never arrive on it. A prompt belongs to the connection that made it.
QDBusConnection keyringBus()
{
    static const QString name = QStringLiteral("quorvel-keyring");
    QDBusConnection bus(name);
    if (!bus.isConnected())
        bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    return bus;
}

QDBusMessage serviceCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kSecretsService, kSecretsPath, kSecretsInterface, method);
    call.setArguments(arguments);
    return call;
}

// The objects (items or collections) among paths that are locked, without asking anybody.
QList<QDBusObjectPath> lockedItems(const QString &service, const QString &account, int timeoutMs)
{
    // The attributes under which QtKeychain keeps its items.
    const QMap<QString, QString> attributes{
        { QStringLiteral("user"), account },
        { QStringLiteral("server"), service },
    };
    const QDBusMessage answer = keyringBus().call(
        serviceCall(QStringLiteral("SearchItems"), { QVariant::fromValue(attributes) }), QDBus::Block, timeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().size() != 2)
        return {};
    return qdbus_cast<QList<QDBusObjectPath>>(answer.arguments().at(1));
}

// The keyring new items go to, when it is locked.
QList<QDBusObjectPath> lockedDefaultCollection(int timeoutMs)
{
    const QDBusMessage alias = keyringBus().call(
        serviceCall(QStringLiteral("ReadAlias"), { QStringLiteral("default") }), QDBus::Block, timeoutMs);
    if (alias.type() != QDBusMessage::ReplyMessage || alias.arguments().isEmpty())
        return {};
    const QString path = qdbus_cast<QDBusObjectPath>(alias.arguments().constFirst()).path();
    if (path.isEmpty() || path == QLatin1String("/"))
        return {};
    QDBusMessage get = QDBusMessage::createMethodCall(
        kSecretsService, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({ QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked") });
    const QDBusMessage locked = keyringBus().call(get, QDBus::Block, timeoutMs);
    if (locked.type() != QDBusMessage::ReplyMessage || locked.arguments().isEmpty())
        return {};
    if (!qdbus_cast<QDBusVariant>(locked.arguments().constFirst()).variant().toBool())
        return {};
    return { QDBusObjectPath(path) };
}

// Asks the service to open the objects, with its prompt when it needs one. True when they are
// open afterwards.
bool unlock(const QList<QDBusObjectPath> &objects, int timeoutMs)
{
    QDBusConnection bus = keyringBus();
    const QDBusMessage answer
        = bus.call(serviceCall(QStringLiteral("Unlock"), { QVariant::fromValue(objects) }), QDBus::Block, timeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().size() != 2) {
        qCWarning(lcKeyring).noquote() << "the keyring could not be asked to open:" << answer.errorMessage();
        return false;
    }
    const QString promptPath = qdbus_cast<QDBusObjectPath>(answer.arguments().at(1)).path();
    if (promptPath.isEmpty() || promptPath == QLatin1String("/"))
        return !qdbus_cast<QList<QDBusObjectPath>>(answer.arguments().at(0)).isEmpty();

    SecretPromptWatch watch;
    QEventLoop loop;
    QObject::connect(&watch, &SecretPromptWatch::finished, &loop, &QEventLoop::quit);
    // A D-Bus signal reaches a slot named by its signature; there is no other way to connect it.
    const QString promptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
    if (!bus.connect(kSecretsService, promptPath, promptInterface, QStringLiteral("Completed"), &watch,
            SLOT(completed(bool, QDBusVariant))))
        qCWarning(lcKeyring).noquote() << "the end of the keyring's prompt cannot be followed:" << bus.lastError().message();
    QTimer::singleShot(kPromptTimeoutMs, &loop, &QEventLoop::quit);
    qCInfo(lcKeyring) << "the keyring is locked; asking to open it";
    const QDBusMessage shown = bus.call(
        QDBusMessage::createMethodCall(kSecretsService, promptPath, promptInterface, QStringLiteral("Prompt"))
            << QString(),
        QDBus::Block, timeoutMs);
    if (shown.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcKeyring).noquote() << "the keyring's prompt could not be shown:" << shown.errorMessage();
        bus.disconnect(kSecretsService, promptPath, promptInterface, QStringLiteral("Completed"), &watch,
            SLOT(completed(bool, QDBusVariant)));
        return false;
    }
    if (!watch.isCompleted())
        loop.exec();
    bus.disconnect(kSecretsService, promptPath, promptInterface, QStringLiteral("Completed"), &watch,
        SLOT(completed(bool, QDBusVariant)));
    if (!watch.isCompleted()) {
        // Nobody answered: the prompt goes, and the keyring counts as not opened.
        bus.call(QDBusMessage::createMethodCall(kSecretsService, promptPath, promptInterface, QStringLiteral("Dismiss")),
            QDBus::Block, timeoutMs);
        return false;
    }
    return !watch.wasDismissed();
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

void SecretServiceKeyring::askAgain()
{
    m_refused.store(false);
}

bool SecretServiceKeyring::openIfLocked(const QString &service, const QString &account, bool forWriting)
{
    // Items are asked for by attributes; QtKeychain's own look-up would ask to open a locked
    // keyring at every read, and take a refusal for a missing item.
    static const bool registered = [] {
        qDBusRegisterMetaType<QMap<QString, QString>>();
        qDBusRegisterMetaType<QList<QDBusObjectPath>>();
        return true;
    }();
    Q_UNUSED(registered);
    QList<QDBusObjectPath> locked = lockedItems(service, account, m_timeoutMs);
    // A new item goes to the default keyring, which must be open for it.
    if (locked.isEmpty() && forWriting)
        locked = lockedDefaultCollection(m_timeoutMs);
    if (locked.isEmpty())
        return true;
    if (m_refused.load())
        return false;
    if (unlock(locked, m_timeoutMs))
        return true;
    qCWarning(lcKeyring) << "the keyring stayed locked; its passwords are not asked for again until the user asks";
    m_refused.store(true);
    return false;
}

namespace {

Error refusedError(const QString &action)
{
    return Error{ Keyring::Refused, action % QStringLiteral(": the keyring is locked and was not opened.") };
}

} // namespace

Result<QString> SecretServiceKeyring::readPassword(const QString &service, const QString &account)
{
    JobOutcome outcome;
    bool refused = false;
    runOnKeyringThread([&] {
        if (!openIfLocked(service, account, false)) {
            refused = true;
            return;
        }
        auto *job = new QKeychain::ReadPasswordJob(service);
        job->setKey(account);
        outcome = runJob(job, m_timeoutMs);
    });
    if (refused)
        return refusedError(QStringLiteral("Reading the password of ") % service);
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
    bool refused = false;
    runOnKeyringThread([&] {
        if (!openIfLocked(service, account, true)) {
            refused = true;
            return;
        }
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setKey(account);
        job->setBinaryData(password.toUtf8());
        outcome = runJob(job, m_timeoutMs);
    });
    if (refused) {
        const Error error = refusedError(QStringLiteral("Storing the password of ") % service);
        qCWarning(lcKeyring).noquote() << error.message;
        return error;
    }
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
    bool refused = false;
    runOnKeyringThread([&] {
        if (!openIfLocked(service, account, false)) {
            refused = true;
            return;
        }
        auto *job = new QKeychain::DeletePasswordJob(service);
        job->setKey(account);
        outcome = runJob(job, m_timeoutMs);
    });
    if (refused) {
        const Error error = refusedError(QStringLiteral("Deleting the password of ") % service);
        qCWarning(lcKeyring).noquote() << error.message;
        return error;
    }
    if (outcome.timedOut || (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)) {
        const Error error = toError(outcome, QStringLiteral("Deleting the password of ") % service);
        qCWarning(lcKeyring).noquote() << error.message;
        return error;
    }
    return {};
}

} // namespace quorvel
