#include "Shutdown.h"

#include "RVApplicationHelper.h"
#include "RouterExchange.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcShutdown, "quorvel.app.shutdown")

namespace quorvel {

void Shutdown::begin()
{
    RVApplicationHelper::stopPresentingAlerts();
    RouterExchange::abortAll();
}

void Shutdown::finish(int exitCode, int budgetMs)
{
    begin();
    QThreadPool *pool = QThreadPool::globalInstance();
    const QDeadlineTimer deadline(budgetMs);
    // A pool thread may be waiting for the main thread to take over a step; keep taking them.
    while (!pool->waitForDone(20)) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        if (deadline.hasExpired()) {
            qCWarning(lcShutdown) << "work on" << pool->activeThreadCount()
                                  << "threads did not end in time; leaving without it";
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(exitCode);
        }
    }
}

} // namespace quorvel
