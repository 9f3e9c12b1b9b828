/*
 * Runs functions on the application object's thread through Qt's queued invocation, or directly
 * when no application exists.
 */
#include "MainThread.h"

#include <QCoreApplication>
#include <QThread>

namespace quorvel {

bool isMainThread()
{
    auto *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void runOnMainThread(std::function<void()> fn, bool wait)
{
    auto *app = QCoreApplication::instance();
    // A blocking queued call from the main thread onto itself would never return.
    if (!app || (wait && isMainThread())) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

} // namespace quorvel
