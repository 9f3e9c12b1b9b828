/*
 * Watches logind's PrepareForSleep signal on the system bus and holds a delay inhibitor lock while
 * the machine is awake. start creates the proxy once and asks for the lock. When sleep begins, the
 * watcher emits aboutToSleep and then closes the lock's descriptor; on wake it emits wokeUp and
 * asks again. The lock is an owned descriptor in m_lockFd. m_lockPending keeps requests from
 * overlapping, and m_unavailable stops every further attempt after a failed request.
 */
#include "SleepWatcher.h"

#include "login1_interface.h"

#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QLoggingCategory>

#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSleep, "quorvel.platform.sleep")

namespace quorvel {

namespace {

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");

} // namespace

SleepWatcher::SleepWatcher(QObject *parent) : QObject(parent) {}

SleepWatcher::~SleepWatcher()
{
    releaseLock();
}

void SleepWatcher::start()
{
    // A second call, or a call after a failure, does nothing.
    if (m_manager || m_unavailable)
        return;
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        reportUnavailable(QStringLiteral("no system bus"));
        return;
    }
    m_manager = new OrgFreedesktopLogin1ManagerInterface(kLogindService, kLogindPath, bus, this);
    connect(m_manager, &OrgFreedesktopLogin1ManagerInterface::PrepareForSleep, this, &SleepWatcher::onPrepareForSleep);
    takeLock();
}

void SleepWatcher::onPrepareForSleep(bool start)
{
    // The lock is released only after the emit. Directly connected receivers run inside it, so the
    // machine waits for them; queued receivers are not waited for.
    if (start) {
        qCInfo(lcSleep) << "the machine is going to sleep";
        emit aboutToSleep();
        releaseLock();
    } else {
        qCInfo(lcSleep) << "the machine woke up";
        emit wokeUp();
        takeLock();
    }
}

void SleepWatcher::takeLock()
{
    if (!m_manager || m_lockPending || holdsLock() || m_unavailable)
        return;
    m_lockPending = true;
    auto *call = new QDBusPendingCallWatcher(
        m_manager->Inhibit(QStringLiteral("sleep"), QStringLiteral("Quorvel"),
            QStringLiteral("Closing the call-monitor connection before sleep"), QStringLiteral("delay")),
        this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        m_lockPending = false;
        // A failed Inhibit call marks logind unavailable, which ends every later attempt.
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        if (reply.isError()) {
            reportUnavailable(reply.error().name() + QStringLiteral(": ") + reply.error().message());
            return;
        }
        // Our own copy: the reply's copy closes with the reply.
        const int fd = reply.value().isValid() ? ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
        // This case is not marked unavailable, so the next wake tries again.
        if (fd < 0) {
            qCWarning(lcSleep) << "logind handed out no lock";
            return;
        }
        m_lockFd = fd;
    });
}

void SleepWatcher::releaseLock()
{
    // Closing the descriptor is what ends the inhibitor lock.
    if (m_lockFd < 0)
        return;
    ::close(m_lockFd);
    m_lockFd = -1;
}

void SleepWatcher::reportUnavailable(const QString &why)
{
    // The warning is logged only for the first failure.
    if (!m_unavailable)
        qCWarning(lcSleep).noquote() << "sleep and wake are not seen:" << why;
    m_unavailable = true;
}

} // namespace quorvel
