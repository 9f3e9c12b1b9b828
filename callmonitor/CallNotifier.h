#pragma once

#include "MonitorCall.h"

#include <QObject>
#include <QPointer>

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
// click on one opens the dial window for a call back.
class CallNotifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallNotifier)

public:
    // Without a centre the desktop's default one is used.
    explicit CallNotifier(StreamListener &listener, UserNotificationCenter *center = nullptr);
    ~CallNotifier() override;

    static CallNotificationContent contentForCall(const MonitorCall &call);

    // Removes the call's earlier notification and delivers the new one.
    void showNotificationForCall(const MonitorCall &call);

private:
    UserNotificationCenter &center() const;
    void onActivated(quint64 handle, const QVariantMap &userInfo);

    StreamListener &m_listener;
    QPointer<UserNotificationCenter> m_center;
    bool m_fixedCenter = false;
    QPointer<UserNotificationCenter> m_connectedCenter;
};

} // namespace quorvel
