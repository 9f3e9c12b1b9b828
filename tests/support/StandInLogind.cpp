/*
 * Inhibit hands the caller the write end of a fresh pipe and keeps the read end, so isLockHeld can
 * tell when every copy of the lock has been closed. Registration also requires descriptor passing,
 * since Inhibit's reply carries a descriptor. useSessionBusAsSystemBus points the process's later
 * system-bus connections at this session bus.
 */
#include "StandInLogind.h"

#include "login1_adaptor.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace quorvel::test {

namespace {
const QString kConnectionName = QStringLiteral("quorvel-test-logind");
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
} // namespace

StandInLogind::StandInLogind(QObject *parent)
    : QObject(parent)
    , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName))
{
    new ManagerAdaptor(this);
    m_registered = m_bus.isConnected()
        && m_bus.connectionCapabilities().testFlag(QDBusConnection::UnixFileDescriptorPassing)
        && m_bus.registerObject(kPath, this) && m_bus.registerService(kService);
}

StandInLogind::~StandInLogind()
{
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(kConnectionName);
    // The read ends stay owned here until destruction; closing them ends their hang-up checks.
    for (int fd : std::as_const(m_readEnds))
        ::close(fd);
}

bool StandInLogind::useSessionBusAsSystemBus()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    return !address.isEmpty() && qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
}

bool StandInLogind::isLockHeld(int index) const
{
    if (index < 0 || index >= m_readEnds.size())
        return false;
    // Once every copy of the write end is closed, the read end reports the hang-up.
    pollfd entry{m_readEnds.at(index), POLLIN, 0};
    // A zero timeout gives a result without waiting: 0 means no hang-up, so the lock is held,
    // while a hang-up or an error reads as released.
    return ::poll(&entry, 1, 0) == 0;
}

void StandInLogind::prepareForSleep(bool start)
{
    emit PrepareForSleep(start);
}

QDBusUnixFileDescriptor StandInLogind::Inhibit(const QString &what, const QString &who, const QString &, const QString &mode)
{
    m_calls.append(QStringList{what, who, mode}.join(u'/'));
    int fds[2];
    // On failure the call stays recorded, but an invalid descriptor is returned.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    m_readEnds.append(fds[0]);
    // The descriptor object duplicates fds[1], so the local write end is closed next and only the
    // copy sent to the caller keeps the pipe open.
    QDBusUnixFileDescriptor lock(fds[1]);
    ::close(fds[1]);
    return lock;
}

} // namespace quorvel::test
