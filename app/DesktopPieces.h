#pragma once

#include <QList>
#include <QString>

#include <functional>

class QDBusConnection;
class QObject;

namespace quorvel {

class ShellViews;
class UserNotificationCenter;

// The desktop services Quorvel leans on, checked once at start: a tray for the status item, a
// notification service for call announcements, and a Secret Service keyring for the router
// passwords. A missing one is said once in the log; a missing tray is also told once in a
// desktop notification, as the program then has nothing else on screen.
class DesktopPieces
{
public:
    struct Facts
    {
        bool tray = true;
        bool notifications = true;
        bool secretService = true;
    };

    struct Missing
    {
        QString piece;
        QString logLine;
        // Told to the user in a notification; "" when the log is enough.
        QString noticeTitle;
        QString noticeBody;
    };

    // Asks without waiting for the bus: done gets the facts once the bus has answered (not after
    // context is gone).
    static void probeLater(const ShellViews &views, const UserNotificationCenter &notifications,
                           const QDBusConnection &bus, QObject *context, std::function<void(const Facts &)> done);
    static QList<Missing> missing(const Facts &facts);
    // Logs and notifies what is missing; returns what it found missing.
    static QList<Missing> report(const Facts &facts, UserNotificationCenter &notifications);
};

} // namespace quorvel
