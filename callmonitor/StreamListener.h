#pragma once

#include "CallMonitorLineBuffer.h"
#include "MonitorCall.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <memory>

class QTcpSocket;

namespace quorvel {

struct CallMonitorLine;
class CallNotifier;
class ImportAfterCalls;
class QVPreferences;
class UpdatePacer;
class UserNotificationCenter;

// The state of one of the router's extensions in StreamListener::extensions.
enum ExtensionState : int {
    ExtensionFree = 1,
    ExtensionInCall = 2,
    ExtensionEngaged = 3,
};

// The client of the router's call-monitor feed (TCP port 1012): keeps the calls shown since the
// call-monitor window was last closed, the state of each extension and the extension of each
// active connection, and raises the call notifications, the call-event scripts and the caller-list
// import as calls ring, start, are answered and end.
//
// Lives on the main thread; everything but setReverseSearchedName is called there.
class StreamListener final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StreamListener)

public:
    static constexpr quint16 routerPort = 1012;
    // Lines read from the feed and not handled yet. More are dropped: a router that sends
    // faster than the lines can be handled would otherwise fill the memory, and the program
    // would still work through the old lines long after. Lines that end or answer a call are
    // let in up to twice as many, as they free what their call holds.
    static constexpr qsizetype maxQueuedLines = 1000;
    // The calls the list keeps; beyond it the oldest ended calls go first, then the oldest.
    static constexpr qsizetype maxMonitorCalls = 100;

    // Tests make their own clients; the program uses sharedInstance. Without a centre the
    // desktop's default notification centre is used.
    explicit StreamListener(UserNotificationCenter *notificationCenter = nullptr, QObject *parent = nullptr);
    ~StreamListener() override;

    static StreamListener &sharedInstance();

    // Opens the feed of the host (an earlier connection is closed first). A dropped or refused
    // connection is tried again from a timer, with growing pauses, while the current location's
    // call monitor is on, until disconnect.
    void connect(const QString &host);
    void disconnect();
    bool isConnected() const { return m_connected; }
    // True while a lost feed waits for its next attempt.
    bool isReconnecting() const { return m_reconnectTimer.isActive(); }

    // The port the feed is read from: the router's 1012, or a test's own port.
    void setPort(quint16 port) { m_port = port; }
    quint16 port() const { return m_port; }

    // Oldest first; records are changed in place and removed by resetMonitorCalls,
    // removeEndedCalls, and when more than maxMonitorCalls pile up.
    const QList<MonitorCall> &monitorCalls() const { return m_monitorCalls; }
    // extension key -> ExtensionState; no entry when no state was reported since the connection opened.
    const QMap<QString, int> &extensions() const { return m_extensions; }
    // connection id -> device code of the connections now active at an extension.
    const QMap<QString, QString> &connIDs() const { return m_connIDs; }
    void resetMonitorCalls();
    // Drops the calls that have ended ("DISCONNECT") and frees their script values; calls still
    // going on stay, so their end is still announced and handed to the scripts.
    void removeEndedCalls();

    // Registers a call the dial window placed (extension "" rings the ISDN default "50") and
    // answers its UID; "" for an internal call, which gets no record.
    QString addNewCall(const QString &number, const QString &extension, const ContactTriple &contact);
    // The router did not take up a call dialled here: the call ends, not reached, with the reason.
    // True when the call-monitor window shows it (then nothing else needs to say it); false when
    // the call is gone or taken up already, or the calls are announced otherwise.
    bool dialFailed(const QString &uid, const QString &reason);
    // Hang-up bookkeeping before the dial window's hang-up reaches the router.
    void cancelCallForUID(const QString &uid);
    // The result of a reverse search for the number (as the feed gave it); may be called from any
    // thread. Applied only while the connection's record still has that number: the router
    // reuses connection ids, so a late answer must not name the next call on the same id.
    void setReverseSearchedName(const QString &name, const QString &connID, const QString &number);
    void setContactName(const QString &name, const QString &label, const QString &abID, const QString &connID);
    // A negative id removes the call's memo.
    void setMemoID(qint64 memoID, const QString &connID);
    // The same by the call's UID, which stays with a call after its end (an ended call's
    // connection id is "-1"). False when no call has that UID.
    bool setContactForUID(const ContactTriple &contact, const QString &uid);
    bool setMemoIDForUID(qint64 memoID, const QString &uid);

    // Index of the last record with that connection id or UID, -1 when there is none.
    qsizetype indexForConnID(const QString &connID) const;
    qsizetype indexForUID(const QString &uid) const;

    void changeState(int state, const QString &deviceCode);
    // The line filter: whether a call on that own number is shown at all.
    bool showCallForLine(const QString &line, int callType, bool startedExternal) const;
    static QString uniqueID();
    // Remembers the call's delivered notification (the record found by its UID).
    void insertLocalNotification(quint64 notification, const QString &uid);

    // One line of the feed, without its line end.
    void handleMessage(QByteArrayView line);
    // Lines read and waiting to be handled, and those dropped since the feed began to send
    // faster than they are handled (0 once it calmed down and the drop was logged).
    qsizetype queuedLines() const { return qsizetype(m_queue.size()); }
    qint64 droppedLines() const { return m_droppedLines; }

    CallNotifier &notifier() const { return *m_notifier; }

signals:
    // The feed opened (true) or was lost or closed (false).
    void connectedChanged(bool connected);

private:
    bool handleRing(const CallMonitorLine &line);
    bool handleCall(const CallMonitorLine &line);
    bool handleConnect(const CallMonitorLine &line);
    bool handleDisconnect(const CallMonitorLine &line);
    ContactTriple contactForNumber(const QString &number, const QString &connID) const;
    MonitorCall newRecord(const QString &cmd) const;
    void applyReverseSearchedName(const QString &name, const QString &connID, const QString &number);
    void runScripts(int callState, const MonitorCall &call) const;
    void openWindowAndAnnounce();
    // Whether the call-monitor window, rather than notifications, announces the calls.
    bool windowAnnouncesCalls() const;
    void announceMessages();
    void appendCall(const MonitorCall &call);
    void endStaleCall(const QString &connID);
    void endCallsFromBefore();

    void takeLines(const QByteArray &bytes);
    void handleQueuedLines();
    void dropLine();
    void reportDroppedLines();

    void onConnected();
    void onLost();
    void closeSocket();
    void clearMaps();
    void scheduleReconnect();
    bool reconnectWanted() const;
    void post(const QString &name);

    std::shared_ptr<QVPreferences> preferences() const;

    QTcpSocket *m_socket = nullptr;
    QString m_host;
    quint16 m_port = routerPort;
    bool m_connected = false;
    bool m_wanted = false;
    QTimer m_reconnectTimer;
    int m_retryDelayMs = 0;
    CallMonitorLineBuffer m_buffer;
    // When the last connection was lost or given up (invalid while none was), and when the
    // current one was asked for: calls from before it can no longer be followed.
    QDateTime m_lostAt;
    QDateTime m_connectAskedAt;

    std::deque<QByteArray> m_queue;
    QTimer m_queueTimer;
    QElapsedTimer m_budgetPeriod;
    qint64 m_budgetUsedNs = 0;
    qint64 m_droppedLines = 0;
    QElapsedTimer m_dropping;
    QElapsedTimer m_sinceLastDrop;
    QTimer m_dropReportTimer;

    QList<MonitorCall> m_monitorCalls;
    QMap<QString, int> m_extensions;
    QMap<QString, QString> m_connIDs;

    CallNotifier *m_notifier = nullptr;

    // What the windows and the tray are told after messages, merged when messages stream in.
    UpdatePacer *m_announcePacer = nullptr;
    UpdatePacer *m_extensionMenuPacer = nullptr;
    bool m_windowWanted = false;
    // One import of the call list for calls that end close together.
    ImportAfterCalls *m_importAfterCalls = nullptr;
};

} // namespace quorvel
