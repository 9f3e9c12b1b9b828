#pragma once

#include "CallMemos.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace quorvel {

class QVCallinglist;

// Which calls of the current location have a memo, for the caller list's memo mark. The memos'
// numbers and call dates are read once per change of the memos, on a worker, and matched to a
// list row by number and time: a memo written in the caller list carries its call's own date; one
// written in the call-monitor window carries the moment the call rang or was answered, which lies
// within the call's minute as the router lists it, or a little before a call dialled here.
class CallMemoMarks final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallMemoMarks)

public:
    using Loader = std::function<QList<MemoRow>(const QString &profile)>;

    // How far a call-monitor memo may lie before the router's call date (a call dialled here
    // is listed when the router placed it) and after the call's end.
    static constexpr qint64 slackBeforeSeconds = 120;
    static constexpr qint64 slackAfterSeconds = 120;

    // Without a store nothing is marked.
    explicit CallMemoMarks(QVCallinglist *store, QObject *parent = nullptr);
    ~CallMemoMarks() override;

    void setLoader(Loader loader) { m_loader = std::move(loader); }
    // Reads the memos from this store from the next reload on (a store that opened late).
    void setStore(QVCallinglist *store);
    // Reads the memos of the location again; changed() follows once they are in.
    void reload(const QString &profile);
    QString profile() const { return m_profile; }
    // Waits for a running read (tests, the end).
    bool waitForLoaded(int msecs);

    // The memo of the call with that number, listed at that date and lasting that long.
    std::optional<MemoRow> memoForCall(const QString &number, const QDateTime &callDate, qint64 durationSeconds) const;
    // The memos as read, by number.
    void setMemos(const QList<MemoRow> &memos);

    // "1:05" (hours and minutes, as the router lists it) or "00:01:05" in seconds; 0 otherwise.
    static qint64 durationSeconds(const QString &duration);

signals:
    void changed();

private:
    Loader m_loader;
    QString m_profile;
    quint64 m_generation = 0;
    QHash<QString, QList<MemoRow>> m_byNumber;
    QThreadPool m_pool;
};

} // namespace quorvel
