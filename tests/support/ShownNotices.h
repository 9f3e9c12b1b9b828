/*
 * Installs itself as the default UserNotificationCenter while it lives and records each delivery.
 * The destructor sets the default to null rather than to an earlier centre.
 */
#pragma once

#include "UserNotificationCenter.h"

#include <QStringList>

namespace quorvel::test {

// Desktop notifications kept as "title|text" instead of shown, while the object lives.
class ShownNotices final : public UserNotificationCenter
{
public:
    ShownNotices() { setDefaultCenter(this); }
    ~ShownNotices() override { setDefaultCenter(nullptr); }
    bool isAvailable() const override { return true; }
    quint64 deliverNotification(const UserNotification &notification) override
    {
        shown.append(notification.title + QLatin1Char('|') + notification.informativeText);
        // The id is the entry's 1-based position; the third notification gets 3. Removal does
        // nothing, so shown keeps every entry.
        return quint64(shown.size());
    }
    void removeDeliveredNotification(quint64) override { }
    void removeAllDeliveredNotifications() override { }
    QStringList shown;
};

} // namespace quorvel::test
