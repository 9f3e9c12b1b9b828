/*
 * Keeps the memos of one profile by phone number and matches them to calls. reload reads them on a
 * one-thread pool through m_loader, and the result comes back to the application's thread. It is
 * applied only when no later reload has started and the object still exists. memoForCall then
 * looks up the number and picks the memo nearest the call's time.
 */
#include "CallMemoMarks.h"

#include "QVCallinglist.h"

#include <QCoreApplication>
#include <QPointer>

namespace quorvel {

CallMemoMarks::CallMemoMarks(QVCallinglist *store, QObject *parent)
    : QObject(parent)
{
    // One thread, so reads run one after another in the order they start.
    m_pool.setMaxThreadCount(1);
    setStore(store);
}

void CallMemoMarks::setStore(QVCallinglist *store)
{
    // The store pointer is captured by value. A read already running keeps the loader it copied.
    m_loader = [store](const QString &profile) {
        return store ? CallMemos::getMemosForProfile(*store, profile) : QList<MemoRow>();
    };
}

CallMemoMarks::~CallMemoMarks()
{
    // Waits for a running read before the pool goes. Its queued result then finds the QPointer
    // null.
    m_pool.waitForDone();
}

void CallMemoMarks::reload(const QString &profile)
{
    m_profile = profile;
    // The generation moves even for an empty profile, so a read still running is dropped.
    const quint64 generation = ++m_generation;
    if (profile.isEmpty()) {
        setMemos({});
        return;
    }
    // The store may be busy with an import: the list never waits for it.
    QPointer<CallMemoMarks> self(this);
    m_pool.start([self, generation, profile, loader = m_loader] {
        QList<MemoRow> memos = loader(profile);
        QMetaObject::invokeMethod(
            qApp, [self, generation, memos = std::move(memos)] {
                if (self && generation == self->m_generation)
                    self->setMemos(memos);
            },
            Qt::QueuedConnection);
    });
}

bool CallMemoMarks::waitForLoaded(int msecs)
{
    return m_pool.waitForDone(msecs);
}

void CallMemoMarks::setMemos(const QList<MemoRow> &memos)
{
    m_byNumber.clear();
    for (const MemoRow &memo : memos)
        m_byNumber[memo.phoneNumber].append(memo);
    emit changed();
}

std::optional<MemoRow> CallMemoMarks::memoForCall(
    const QString &number, const QDateTime &callDate, qint64 durationSeconds) const
{
    const auto found = m_byNumber.constFind(number);
    if (found == m_byNumber.cend() || !callDate.isValid())
        return std::nullopt;
    const qint64 call = callDate.toSecsSinceEpoch();
    std::optional<MemoRow> best;
    qint64 bestDistance = 0;
    for (const MemoRow &memo : *found) {
        if (!memo.callDate.isValid())
            continue;
        const qint64 at = memo.callDate.toSecsSinceEpoch();
        // A date on the whole minute is a list row's own: it belongs to that row alone, so that
        // two calls of one number a minute apart do not share a memo.
        const bool rowDate = memo.callDate.time().second() == 0 && memo.callDate.time().msec() == 0;
        // For a call at 10:15:00 lasting 65 s, a memo with seconds matches from 10:13:00 to
        // 10:19:05 (call - 120 to call + 65 + 60 + 120). A memo on the whole minute matches only
        // 10:15:00.
        const bool matches = rowDate
            ? at == call
            : at >= call - slackBeforeSeconds && at <= call + qMax<qint64>(durationSeconds, 0) + 60 + slackAfterSeconds;
        if (!matches)
            continue;
        const qint64 distance = qAbs(at - call);
        // The nearest memo wins; on a tie the first one seen stays.
        if (!best || distance < bestDistance) {
            best = memo;
            bestDistance = distance;
        }
    }
    return best;
}

qint64 CallMemoMarks::durationSeconds(const QString &duration)
{
    // "1:05" gives 1*60+5 = 65, then times 60 for two parts, so 3900. "00:01:05" gives 65. A
    // single part, a non-number or a negative part gives 0.
    const QStringList parts = duration.trimmed().split(QLatin1Char(':'));
    qint64 seconds = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const qint64 value = part.toLongLong(&ok);
        if (!ok || value < 0)
            return 0;
        seconds = seconds * 60 + value;
    }
    // The router lists hours and minutes.
    return parts.size() == 2 ? seconds * 60 : parts.size() == 3 ? seconds : 0;
}

} // namespace quorvel
