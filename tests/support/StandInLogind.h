#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QStringList>

namespace quorvel::test {

// logind as far as Quorvel talks to it, on the test's private bus: every lock it hands out is
// the write end of a pipe whose read end it keeps, so a test sees when the lock is let go. The
// program finds it on its "system bus" once useSessionBusAsSystemBus() ran (before the program's
// first use of the system bus).
class StandInLogind final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StandInLogind)

public:
    explicit StandInLogind(QObject *parent = nullptr);
    ~StandInLogind() override;

    // Points DBUS_SYSTEM_BUS_ADDRESS at the private session bus; false without one.
    static bool useSessionBusAsSystemBus();

    // True once the name org.freedesktop.login1 is owned.
    bool isRegistered() const { return m_registered; }

    // "what/who/mode" of each lock asked for, in order.
    QStringList inhibitCalls() const { return m_calls; }
    int lockCount() const { return static_cast<int>(m_readEnds.size()); }
    // Whether the lock handed out as number index (from 0) is still held by someone.
    bool isLockHeld(int index) const;

    // Announces sleep (true) or wake (false).
    void prepareForSleep(bool start);

public slots:
    // The service's method, called through the generated adaptor.
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode);

signals:
    void PrepareForSleep(bool start);

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    QStringList m_calls;
    QList<int> m_readEnds;
};

} // namespace quorvel::test
