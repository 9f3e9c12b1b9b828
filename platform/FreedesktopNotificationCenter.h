#pragma once

#include "UserNotificationCenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QStringList>

#include <optional>

class OrgFreedesktopNotificationsInterface;
class QDBusServiceWatcher;

namespace quorvel {

// The notification service of the desktop (org.freedesktop.Notifications on the session bus).
//
// Every call is asynchronous, so a slow or hung notification server never blocks the caller:
// a handle is given out at once and tied to the server's id when the server answers; a removal
// that comes before the answer closes the notification as soon as its id is known.
class FreedesktopNotificationCenter final : public UserNotificationCenter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FreedesktopNotificationCenter)

public:
    static constexpr const char *serviceName = "org.freedesktop.Notifications";
    static constexpr const char *objectPath = "/org/freedesktop/Notifications";

    explicit FreedesktopNotificationCenter(const QDBusConnection &bus, QObject *parent = nullptr);
    ~FreedesktopNotificationCenter() override;

    bool isAvailable() const override;
    quint64 deliverNotification(const UserNotification &notification) override;
    void removeDeliveredNotification(quint64 handle) override;
    // A notification on screen, or on its way there, is updated in place (Notify with its id as
    // replaces_id): no second popup, no gap. One not sent yet just takes the new content; one
    // the user closed meanwhile comes anew.
    quint64 replaceDeliveredNotification(quint64 handle, const UserNotification &notification) override;
    // Also those an earlier run of the program left on this server (the program may have ended
    // without closing them), as far as it recorded them.
    void removeAllDeliveredNotifications() override;

    // True when every notification given is on screen or gone: none waits to be sent or for the
    // server's answer (an update waits for the answer to the one it updates).
    bool isSettled() const;

    // Where the ids of the notifications on screen are kept for the next run: in the session's
    // runtime folder, which goes with the session.
    static QString recordPath();

    // Text made safe for a server that reads the body as markup: a name from the web such as
    // "<a href=...>" is shown as typed instead of turning into a link.
    static QString escapeMarkup(const QString &text);
    // The longest line sent; a name of thousands of characters would fill the screen.
    static constexpr qsizetype maxLineLength = 120;
    // The text cut to maxLength characters, its last one then "…".
    static QString shortened(const QString &text, qsizetype maxLength);
    // The body as sent: subtitle and informative text on separate lines, each line shortened,
    // escaped when the server reads markup.
    static QString bodyFor(const UserNotification &notification, bool serverReadsMarkup);

private:
    enum class State { Queued, Sent, Shown };
    struct Entry
    {
        UserNotification notification;
        State state = State::Queued;
        uint serverId = 0;
        bool closeRequested = false;
        // The server's id of the notification this one updates in place, 0 for a new one.
        uint replacesId = 0;
        // The update waiting for this one's id (sent, not yet answered), 0 for none.
        quint64 replacedBy = 0;
    };

    static UserNotification withoutDirectionControls(const UserNotification &notification);
    // Sends the notification as soon as the server's capabilities are known; `replacesId` is
    // the server's id of the one it updates in place, 0 for a new one.
    quint64 queue(const UserNotification &notification, uint replacesId);
    // A new entry, not sent yet; 0 without a bus.
    quint64 addEntry(const UserNotification &notification, uint replacesId);
    void requestCapabilities();
    void flushQueue();
    void send(quint64 handle);
    void forgetServer();
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);
    // Writes the server's name and the ids of the notifications it shows now.
    void recordShown();

    QDBusConnection m_bus;
    OrgFreedesktopNotificationsInterface *m_proxy = nullptr;
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_registered = false;
    // The server's unique bus name: ids belong to one server, and unique names are never reused
    // on a bus, so an id recorded for another server is never closed.
    QString m_serverOwner;
    mutable std::optional<bool> m_activatable;
    // Unknown until the server answers GetCapabilities; notifications wait for the answer.
    std::optional<bool> m_readsMarkup;
    bool m_capabilitiesRequested = false;
    quint64 m_nextHandle = 1;
    QHash<quint64, Entry> m_entries;
    QList<quint64> m_queue;
    QHash<uint, quint64> m_handleForServerId;
};

} // namespace quorvel
