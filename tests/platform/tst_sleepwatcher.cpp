/*
 * Checks SleepWatcher against the StandInLogind service on the test's private bus. Without logind,
 * the watcher only reports itself unavailable and warns once. With logind, it takes a delay lock
 * at start. On sleep it emits aboutToSleep while the lock is still held, then releases it. On
 * waking it emits wokeUp and takes a new lock. initTestCase must run first so that every watcher's
 * system bus reaches the StandInLogind.
 */
#include "SleepWatcher.h"
#include "StandInLogind.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
using quorvel::test::StandInLogind;

class TestSleepWatcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The watcher's system bus is the test's private bus, where the stand-in logind lives.
        QVERIFY2(StandInLogind::useSessionBusAsSystemBus(), "needs a private bus");
    }

    void withoutLogindNothingHappens()
    {
        SleepWatcher watcher;
        QSignalSpy slept(&watcher, &SleepWatcher::aboutToSleep);
        // ignoreMessage makes the test fail if this warning never comes, so the missing service
        // must be reported in the log.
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
        StandInLogind logind;
        QVERIFY(logind.isRegistered());

        SleepWatcher watcher;
        watcher.start();
        QTRY_VERIFY(watcher.holdsLock());
        // Exactly one Inhibit call is expected, for sleep in delay mode, and the first lock logind
        // hands out has index 0.
        QCOMPARE(logind.inhibitCalls(), QStringList{QStringLiteral("sleep/Quorvel/delay")});
        QVERIFY(logind.isLockHeld(0));

        // A receiver connected directly runs while the lock is still held.
        int heldDuringReceiver = -1;
        // The lambda records the lock state as 0 or 1 at the moment the signal is delivered; a -1
        // left in place would mean the receiver never ran.
        connect(&watcher, &SleepWatcher::aboutToSleep, this, [&] { heldDuringReceiver = logind.isLockHeld(0); });
        QSignalSpy slept(&watcher, &SleepWatcher::aboutToSleep);
        QSignalSpy woke(&watcher, &SleepWatcher::wokeUp);

        logind.prepareForSleep(true);
        QTRY_COMPARE(slept.size(), 1);
        QCOMPARE(heldDuringReceiver, 1);
        QVERIFY(!watcher.holdsLock());
        QTRY_VERIFY(!logind.isLockHeld(0));
        QCOMPARE(woke.size(), 0);

        logind.prepareForSleep(false);
        QTRY_COMPARE(woke.size(), 1);
        QTRY_VERIFY(watcher.holdsLock());
        // lockCount counts every lock handed out, so the lock taken on waking is the second one
        // (index 1) rather than index 0 reused.
        QCOMPARE(logind.lockCount(), 2);
        QVERIFY(logind.isLockHeld(1));
        QCOMPARE(slept.size(), 1);

        // A watcher that goes away lets go of its lock.
        {
            SleepWatcher second;
            second.start();
            QTRY_COMPARE(logind.lockCount(), 3);
            QTRY_VERIFY(second.holdsLock());
        }
        // Leaving the block destroys second, so its lock (index 2) must be released while the
        // first watcher's lock 1 stays held.
        QTRY_VERIFY(!logind.isLockHeld(2));
        QVERIFY(logind.isLockHeld(1));
    }
};

// QTEST_GUILESS_MAIN builds a QCoreApplication, which is enough for D-Bus without a display.
QTEST_GUILESS_MAIN(TestSleepWatcher)
#include "tst_sleepwatcher.moc"
