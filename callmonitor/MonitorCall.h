#pragma once

#include "CallinglistTypes.h"
#include "ContactTriple.h"

#include <QDateTime>
#include <QLatin1String>
#include <QString>

#include <optional>

namespace quorvel {

// The command of a feed line and of a record's "cmd".
namespace CallMonitorCommand {
inline constexpr QLatin1String RING{"RING"};
inline constexpr QLatin1String CALL{"CALL"};
inline constexpr QLatin1String CONNECT{"CONNECT"};
inline constexpr QLatin1String DISCONNECT{"DISCONNECT"};
// A call placed here that the router has not reported yet.
inline constexpr QLatin1String DIAL{"DIAL"};
} // namespace CallMonitorCommand

// One call of the call monitor's list. The comments give each field's key.
struct MonitorCall
{
    QString calltime;       // "calltime": the router's time text, never interpreted
    QString cmd;            // "cmd": a CallMonitorCommand
    QString connID;         // "connID": the router's connection id, "-1" once ended
    QString line;           // "line": own number
    QString number;         // "number": the other party, without "#"
    QString msn;            // "msn": trunk
    QString extension;      // "extension": device code
    QString extensionTitle; // "extensionTitle"
    QString duration;       // "duration": seconds as the router sent them
    ContactTriple contact;  // "contact"
    int calltype = CallStateIncoming; // "calltype": a CallState
    QDateTime dateStart;    // "dateStart": creation, then the moment it was answered
    QDateTime dateCreated;  // when the call rang, started or was dialled; never changed
    QDateTime dateEnd;      // "dateEnd": invalid until the call ended
    bool connected = false; // "connected"
    bool externalStart = false; // "externalStart": started at a telephone, not here
    bool showCall = false;  // "showCall"
    QString memoSubject;    // "MemoSubject"
    QString memoBody;       // "MemoBody"
    QString uid;            // "UID"
    std::optional<qint64> memoID;           // "MemoID"
    std::optional<quint64> localNotification; // "UILocalNote": the call's last delivered notification
    QString dialError;      // why the router did not place a call dialled here; empty otherwise
};

} // namespace quorvel
