#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace quorvel {

// A notification the program shows outside its windows.
struct UserNotification
{
    QString title;
    QString subtitle;
    QString informativeText;
    // Stays on screen until the user dismisses it.
    bool sticky = false;
    // Handed back unchanged when the user clicks the notification.
    QVariantMap userInfo;
};

// The desktop's notification service: deliver, remove, and learn about clicks.
// Used on the main thread only.
class UserNotificationCenter : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~UserNotificationCenter() override = default;

    // Whether the desktop offers a notification service at all.
    virtual bool isAvailable() const = 0;
    // Returns a handle for removeDeliveredNotification, 0 when nothing could be delivered.
    virtual quint64 deliverNotification(const UserNotification &notification) = 0;
    virtual void removeDeliveredNotification(quint64 handle) = 0;
    // Puts `notification` where the one of `handle` stands (the same call, now with its name or
    // its end): updated in place where the service can, else the old one goes and the new comes.
    // Returns the new handle, as deliverNotification.
    virtual quint64 replaceDeliveredNotification(quint64 handle, const UserNotification &notification);
    virtual void removeAllDeliveredNotifications() = 0;

    // The session bus's notification service unless another centre was installed.
    static UserNotificationCenter &defaultCenter();
    // Installs a centre (nullptr returns to the session bus's). The caller keeps ownership.
    static void setDefaultCenter(UserNotificationCenter *center);

signals:
    // The user clicked a delivered notification.
    void notificationActivated(quint64 handle, const QVariantMap &userInfo);
};

} // namespace quorvel
