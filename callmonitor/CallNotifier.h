#pragma once

#include "BurstLimiter.h"
#include "MonitorCall.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

namespace quorvel {

class StreamListener;
class UserNotificationCenter;

// What a call's notification says.
struct CallNotificationContent
{
    // False for a call placed here that the router has not reported yet.
    bool show = false;
    QString title;
    QString subtitle;
    QString informativeText;
    // "Incoming Call", "Outgoing Call" or "Call in Absentia".
    QString name;
    bool sticky = false;
};

// Call notifications: one per call on the desktop at a time, replaced as the call moves on; a
// click on one opens the dial window for a call back. When the router reports calls faster than
// anyone reads them, a few go out, and then one notification sums up the rest of the stream,
// its count updated once a second.
class CallNotifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallNotifier)

public:
    // Without a centre the desktop's default one is used.
    explicit CallNotifier(StreamListener &listener, UserNotificationCenter *center = nullptr);
    ~CallNotifier() override;

    static CallNotificationContent contentForCall(const MonitorCall &call);

    static constexpr int kBurst = 6;
    static constexpr int kIntervalMs = 500;
    static constexpr int kSummaryIntervalMs = 1000;

    // Removes the call's earlier notification and delivers the new one.
    void showNotificationForCall(const MonitorCall &call);
    // Notifications summed up since the stream began (0 when none is going on).
    qint64 summedUp() const { return m_summedTotal + m_summedPending; }

private:
    UserNotificationCenter &center() const;
    void onActivated(quint64 handle, const QVariantMap &userInfo);
    void showSummary();

    StreamListener &m_listener;
    QPointer<UserNotificationCenter> m_center;
    bool m_fixedCenter = false;
    QPointer<UserNotificationCenter> m_connectedCenter;

    BurstLimiter m_limiter{kBurst, kIntervalMs};
    QTimer m_summaryTimer;
    qint64 m_summedPending = 0;
    qint64 m_summedTotal = 0;
    std::optional<quint64> m_summaryHandle;
};

} // namespace quorvel
