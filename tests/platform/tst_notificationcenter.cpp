/*
 * Tests NotificationCenter, where observers register under a name with an optional context object
 * and a callback that receives the sender. A post calls each observer registered under that name
 * synchronously on the posting thread, in the order they were added. An observer goes away when
 * its context is destroyed, or when removed by the id addObserver returns or by its context. A
 * post works from the observer list as it stood when the post began, so callbacks may remove
 * observers or post again during delivery.
 */
#include "NotificationCenter.h"

#include <QTest>
#include <QThread>

using quorvel::NotificationCenter;

class TestNotificationCenter : public QObject
{
    Q_OBJECT

private slots:
    // Both RELOADCALLINGLIST observers must run in the order added, and the UPDATESIDETABLE one
    // must not. deliveredOn shows that delivery runs on the worker thread that posted, not on the
    // thread of the context.
    void deliversInOrderOnPostingThread()
    {
        NotificationCenter center;
        QObject context;
        QStringList calls;
        QThread *deliveredOn = nullptr;
        center.addObserver(QStringLiteral("RELOADCALLINGLIST"), &context, [&](QObject *) {
            calls << QStringLiteral("first");
            deliveredOn = QThread::currentThread();
        });
        center.addObserver(QStringLiteral("RELOADCALLINGLIST"), &context, [&](QObject *) { calls << QStringLiteral("second"); });
        center.addObserver(QStringLiteral("UPDATESIDETABLE"), &context, [&](QObject *) { calls << QStringLiteral("other"); });

        // calls and deliveredOn are read only after wait() reports that the worker has finished,
        // so the test needs no lock. The 5000 ms limit stops a hang from blocking the run.
        QThread *worker = QThread::create([&] { center.post(QStringLiteral("RELOADCALLINGLIST")); });
        worker->start();
        QVERIFY(worker->wait(5000));
        QCOMPARE(calls, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        QCOMPARE(deliveredOn, worker);
        delete worker;
    }

    void senderIsPassedOn()
    {
        NotificationCenter center;
        QObject sender;
        QObject *seen = nullptr;
        // A null context is accepted, and the sender given to post reaches the callback unchanged.
        center.addObserver(QStringLiteral("CALLMONITORSTATUS"), nullptr, [&](QObject *s) { seen = s; });
        center.post(QStringLiteral("CALLMONITORSTATUS"), &sender);
        QCOMPARE(seen, &sender);
    }

    void observerGoesAwayWithContext()
    {
        NotificationCenter center;
        int calls = 0;
        auto *context = new QObject;
        center.addObserver(QStringLiteral("UPDATESIDETABLE"), context, [&](QObject *) { ++calls; });
        center.post(QStringLiteral("UPDATESIDETABLE"));
        // Deleting the context drops its observer, so the second post reaches nobody and
        // observerCount falls to 0.
        delete context;
        center.post(QStringLiteral("UPDATESIDETABLE"));
        QCOMPARE(calls, 1);
        QCOMPARE(center.observerCount(QStringLiteral("UPDATESIDETABLE")), 0);
    }

    void removeObserver()
    {
        NotificationCenter center;
        QObject context;
        int calls = 0;
        // removeObserver(id) drops only observer A. removeObserver(&context) then drops every
        // observer left on that context, here B.
        const quint64 id = center.addObserver(QStringLiteral("A"), &context, [&](QObject *) { ++calls; });
        center.addObserver(QStringLiteral("B"), &context, [&](QObject *) { ++calls; });
        center.removeObserver(id);
        center.post(QStringLiteral("A"));
        QCOMPARE(calls, 0);
        center.removeObserver(&context);
        center.post(QStringLiteral("B"));
        QCOMPARE(calls, 0);
    }

    void observerMayPostAndRemoveDuringDelivery()
    {
        NotificationCenter center;
        QObject context;
        QStringList calls;
        quint64 second = 0;
        // During delivery of A, this observer removes the second A observer and posts B. The
        // expected order A, B, A2 shows that B is delivered nested inside the outer post, and that
        // A2 still runs.
        center.addObserver(QStringLiteral("A"), &context, [&](QObject *) {
            calls << QStringLiteral("A");
            center.removeObserver(second);
            center.post(QStringLiteral("B"));
        });
        second = center.addObserver(QStringLiteral("A"), &context, [&](QObject *) { calls << QStringLiteral("A2"); });
        center.addObserver(QStringLiteral("B"), &context, [&](QObject *) { calls << QStringLiteral("B"); });
        center.post(QStringLiteral("A"));
        // The post took its list of observers before the first one removed the second.
        QCOMPARE(calls, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A2")}));
    }
};

QTEST_GUILESS_MAIN(TestNotificationCenter)
#include "tst_notificationcenter.moc"
