#include "SleepWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace quorvel;

namespace {

// What the write end of a lock pipe looks like from its read end.
bool writeEndClosed(int readEnd)
{
    pollfd entry{readEnd, POLLIN, 0};
    if (::poll(&entry, 1, 0) <= 0)
        return false;
    char byte = 0;
    return (entry.revents & POLLHUP) || ::read(readEnd, &byte, 1) == 0;
}

} // namespace

// logind as far as Quorvel talks to it: each lock is the write end of a pipe whose read end the
// test keeps, so it sees when the lock is let go.
class StandInLogin : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    ~StandInLogin() override
    {
        for (int fd : std::as_const(readEnds))
            ::close(fd);
    }

    QStringList calls;
    QList<int> readEnds;

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        calls.append(QStringList{what, who, mode}.join(u'/'));
        Q_UNUSED(why)
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return {};
        readEnds.append(fds[0]);
        QDBusUnixFileDescriptor lock(fds[1]);
        ::close(fds[1]);
        return lock;
    }
};

class TestSleepWatcher : public QObject
{
    Q_OBJECT

private:
    void prepareForSleep(bool start)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << start;
        QVERIFY(m_logindBus.send(signal));
    }

    QDBusConnection m_logindBus{QString()};

private slots:
    void initTestCase()
    {
        // The watcher's system bus is the test's private bus, where the stand-in will live.
        const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY2(!address.isEmpty(), "needs a private bus");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
        m_logindBus = QDBusConnection::connectToBus(QString::fromLocal8Bit(address), QStringLiteral("stand-in logind"));
        QVERIFY(m_logindBus.isConnected());
        QVERIFY(m_logindBus.connectionCapabilities().testFlag(QDBusConnection::UnixFileDescriptorPassing));
    }

    void withoutLogindNothingHappens()
    {
        SleepWatcher watcher;
        QSignalSpy slept(&watcher, &SleepWatcher::aboutToSleep);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^sleep and wake are not seen: .*ServiceUnknown")));
        watcher.start();
        QTRY_VERIFY(watcher.isUnavailable());
        QVERIFY(!watcher.holdsLock());
        // Asking again stays quiet (the log line came once).
        watcher.start();
        QCOMPARE(slept.size(), 0);
    }

    void sleepReleasesTheLockAfterTheReceiversAndWakeTakesANewOne()
    {
        StandInLogin logind;
        QVERIFY(m_logindBus.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind, QDBusConnection::ExportAllSlots));
        QVERIFY(m_logindBus.registerService(QStringLiteral("org.freedesktop.login1")));

        SleepWatcher watcher;
        watcher.start();
        QTRY_VERIFY(watcher.holdsLock());
        QCOMPARE(logind.calls, QStringList{QStringLiteral("sleep/Quorvel/delay")});
        QVERIFY(!writeEndClosed(logind.readEnds.at(0)));

        // A receiver connected directly runs while the lock is still held.
        int closedDuringReceiver = -1;
        connect(&watcher, &SleepWatcher::aboutToSleep, this,
            [&] { closedDuringReceiver = writeEndClosed(logind.readEnds.at(0)) ? 1 : 0; });
        QSignalSpy slept(&watcher, &SleepWatcher::aboutToSleep);
        QSignalSpy woke(&watcher, &SleepWatcher::wokeUp);

        prepareForSleep(true);
        QTRY_COMPARE(slept.size(), 1);
        QCOMPARE(closedDuringReceiver, 0);
        QVERIFY(!watcher.holdsLock());
        QTRY_VERIFY(writeEndClosed(logind.readEnds.at(0)));
        QCOMPARE(woke.size(), 0);

        prepareForSleep(false);
        QTRY_COMPARE(woke.size(), 1);
        QTRY_VERIFY(watcher.holdsLock());
        QCOMPARE(logind.calls.size(), 2);
        QVERIFY(!writeEndClosed(logind.readEnds.at(1)));
        QCOMPARE(slept.size(), 1);

        // A watcher that goes away lets go of its lock.
        {
            SleepWatcher second;
            second.start();
            QTRY_VERIFY(second.holdsLock());
            QCOMPARE(logind.readEnds.size(), 3);
        }
        QTRY_VERIFY(writeEndClosed(logind.readEnds.at(2)));
        QVERIFY(!writeEndClosed(logind.readEnds.at(1)));

        m_logindBus.unregisterService(QStringLiteral("org.freedesktop.login1"));
        m_logindBus.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    }
};

QTEST_GUILESS_MAIN(TestSleepWatcher)
#include "tst_sleepwatcher.moc"
