/*
 * Tests runOnMainThread. With waiting on, a call from a worker thread must run on the main thread
 * before it returns. With waiting off, the function must be queued to run later. With waiting on
 * and called from the main thread, it must run at once.
 */
#include "MainThread.h"

#include <QTest>
#include <QThread>

class TestMainThread : public QObject
{
    Q_OBJECT

private slots:
    void waitingHandOffRunsOnMainThreadBeforeReturning()
    {
        QThread *ranOn = nullptr;
        bool doneBeforeReturn = false;
        QThread *worker = QThread::create([&] {
            QVERIFY(!quorvel::isMainThread());
            quorvel::runOnMainThread([&] { ranOn = QThread::currentThread(); }, true);
            doneBeforeReturn = ranOn != nullptr;
        });
        worker->start();
        // QTRY_VERIFY keeps processing events on the main thread while polling, which the worker's
        // waiting hand-off needs in order to run here.
        QTRY_VERIFY(worker->isFinished());
        delete worker;
        QCOMPARE(ranOn, QThread::currentThread());
        QVERIFY(doneBeforeReturn);
    }

    void nonWaitingHandOffRunsLater()
    {
        bool ran = false;
        quorvel::runOnMainThread([&] { ran = true; }, false);
        QVERIFY(!ran);
        // The queued function runs only once QTRY_VERIFY lets the event loop process events.
        QTRY_VERIFY(ran);
    }

    void waitingOnMainThreadRunsAtOnce()
    {
        bool ran = false;
        quorvel::runOnMainThread([&] { ran = true; }, true);
        QVERIFY(ran);
    }
};

QTEST_GUILESS_MAIN(TestMainThread)
#include "tst_mainthread.moc"
