/*
 * Each problem is told to the user once per key until clear() removes the key; a mutex guards the
 * set of told keys, the hold flag and the queue of held messages. report() marks the key and logs
 * it. It then either queues the message while launch holds it, or passes it to tell(). tell()
 * moves to the main thread and tries a desktop notification before the alert presenter. launched()
 * empties the queue under the lock and tells each message after releasing it.
 */
#include "DataProblems.h"

#include "AlertPresenter.h"
#include "LocalizedStrings.h"
#include "MainThread.h"
#include "UserNotificationCenter.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QList>
#include <QPair>
#include <QSet>

#include <atomic>

Q_LOGGING_CATEGORY(lcDataProblems, "quorvel.files.problems")

namespace quorvel::DataProblems {

namespace {

QMutex toldLock;
QSet<QString> told;
bool holding = false;
QList<QPair<QString, QString>> held;
// Atomic because setAlertPresenter may store from any thread while the main-thread lambda in
// tell() loads it.
std::atomic<AlertPresenter *> alerts { nullptr };

void tell(const QString &title, const QString &body)
{
    // Title and body are captured by value because the lambda runs later, on the main thread,
    // after the caller's arguments may be gone.
    runOnMainThread([title, body] {
        UserNotificationCenter &notifications = UserNotificationCenter::defaultCenter();
        if (notifications.isAvailable()) {
            UserNotification notice;
            notice.title = title;
            notice.informativeText = body;
            // Only a nonzero result ends the telling here; a zero result, or no notification
            // service, falls through to the presenter, and with no presenter set the problem shows
            // only in the log.
            if (notifications.deliverNotification(notice) != 0)
                return;
        }
        if (AlertPresenter *presenter = alerts.load())
            presenter->present(title, body);
    });
}

} // namespace

void report(const QString &key, const QString &title, const QString &body)
{
    {
        const QMutexLocker locked(&toldLock);
        // The key is marked told before the message is held or told, so a second report of the
        // same key, even one still waiting in held, returns here.
        if (told.contains(key))
            return;
        told.insert(key);
        qCWarning(lcDataProblems).noquote() << title << "-" << body;
        if (holding) {
            held.append({ title, body });
            return;
        }
    }
    // Called after the lock is released, so posting to the main thread never happens under
    // toldLock.
    tell(title, body);
}

void holdUntilLaunched()
{
    const QMutexLocker locked(&toldLock);
    holding = true;
}

void launched()
{
    QList<QPair<QString, QString>> waiting;
    {
        const QMutexLocker locked(&toldLock);
        holding = false;
        // The swap empties held while locked; the messages are told outside the lock.
        waiting.swap(held);
    }
    for (const auto &[title, body] : std::as_const(waiting))
        tell(title, body);
}

void clear(const QString &key)
{
    const QMutexLocker locked(&toldLock);
    told.remove(key);
}

QString writeFailureText(const QString &path, const QString &reason)
{
    return tr_(QStringLiteral("fileNotWrittenText")).arg(path, reason);
}

void reportWriteFailure(const QString &path, const QString &reason)
{
    report(path, tr_(QStringLiteral("fileNotWrittenTitle")), writeFailureText(path, reason));
}

void setAlertPresenter(AlertPresenter *presenter)
{
    alerts.store(presenter);
}

} // namespace quorvel::DataProblems
