/*
 * Keeps the live list of calls from the router's call-monitor feed, read over TCP, and the state
 * of each extension. Bytes from the socket become lines in a bounded queue, which
 * handleQueuedLines works off in time slices under a budget per period. handleMessage parses each
 * line and dispatches it to the RING, CALL, CONNECT or DISCONNECT handler, which creates or
 * updates MonitorCall records found by connection id; m_connIDs maps each open connection to its
 * device for changeState. When the feed is lost, the socket is closed, the maps are cleared and
 * reconnecting is retried with a doubling delay; when it reopens, calls left from before are
 * ended. Windows change records by uid through the setters, changes are announced by
 * notification-center posts, and reverse-search names from workers are moved to the main thread.
 */
#include "StreamListener.h"

#include "CallMonitorLine.h"
#include "CallMonitorServices.h"
#include "CallNotifier.h"
#include "CallerNames.h"
#include "ImportAfterCalls.h"
#include "MainThread.h"
#include "NotificationCenter.h"
#include "QVPreferencesManager.h"
#include "QVScriptManager.h"
#include "QVStatusMenu.h"
#include "RVBoxPhoneHelper.h"
#include "Clock.h"
#include "Timeouts.h"
#include "UpdatePacer.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QUuid>

namespace quorvel {

namespace {
Q_LOGGING_CATEGORY(lcMonitor, "quorvel.callmonitor")

// The longest pause between two attempts to reach a lost feed.
constexpr int kMaxRetryDelayMs = 60'000;
// What Qt reads ahead of the lines handled; the rest stays with the system, which slows the sender.
constexpr qint64 kSocketReadBuffer = 64 * 1024;
// How long lines are handled in one go before the event loop gets its turn (windows, the bus),
// and how much of each period they may take in all: a flood must leave the program time to open
// a window or answer a click, so lines beyond that wait, and beyond the queue's bound are dropped.
constexpr qint64 kHandlingSliceNs = 4'000'000;
// Each 100 ms period allows 25 ms of line handling, a quarter of the time. A single slice is at
// most 4 ms.
constexpr qint64 kBudgetPeriodNs = 100'000'000;
constexpr qint64 kBudgetNs = 25'000'000;
// A flood counts as over once nothing was dropped for this long; then its one log line is written.
constexpr int kDropQuietMs = 2000;

const QString kCallMonitorStatus = QStringLiteral("CALLMONITORSTATUS");
const QString kUpdateExtensionMenu = QStringLiteral("UPDATEEXTENSIONMENU");
const QString kReloadCurrentCalls = QStringLiteral("RELOADCURRENTCALLS");
const QString kUpdateCallmonitorDetails = QStringLiteral("UPDATECALLMONITORDETAILS");

// Numbers are stored without "#". applyReverseSearchedName strips the number in the same way so
// that the two match.
QString withoutHashes(QString number)
{
    return number.remove(QLatin1Char('#'));
}

// Whether a line ends or answers a call, read from its command field.
bool endsOrAnswersCall(const QByteArray &line)
{
    // The command is the field after the first ";". The ";" that follows each command name keeps a
    // longer command word from matching.
    const qsizetype first = line.indexOf(';');
    if (first < 0)
        return false;
    const QByteArrayView command = QByteArrayView(line).sliced(first + 1);
    return command.startsWith("DISCONNECT;") || command.startsWith("CONNECT;");
}
} // namespace

// The announcement and the extension-menu post run through pacers; handleMessage and changeState
// call request() on them rather than posting directly.
StreamListener::StreamListener(UserNotificationCenter *notificationCenter, QObject *parent)
    : QObject(parent)
    , m_notifier(new CallNotifier(*this, notificationCenter))
    , m_announcePacer(new UpdatePacer([this] { announceMessages(); }, this))
    , m_extensionMenuPacer(new UpdatePacer([this] { post(kUpdateExtensionMenu); }, this))
    , m_importAfterCalls(new ImportAfterCalls(this))
{
    // Single-shot: handleQueuedLines starts it again only while lines remain.
    m_queueTimer.setSingleShot(true);
    QObject::connect(&m_queueTimer, &QTimer::timeout, this, &StreamListener::handleQueuedLines);
    m_dropReportTimer.setInterval(kDropQuietMs);
    // The timer ticks every 2 s during a flood, but the report is written only once 2 s have
    // passed since the last drop, so one flood gives one log line.
    QObject::connect(&m_dropReportTimer, &QTimer::timeout, this, [this] {
        if (m_sinceLastDrop.elapsed() >= kDropQuietMs)
            reportDroppedLines();
    });
    m_reconnectTimer.setSingleShot(true);
    // Checked again when the timer fires, so a disconnect, or a call monitor switched off in the
    // preferences, cancels a retry that is already pending.
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (reconnectWanted())
            connect(m_host);
    });
}

StreamListener::~StreamListener()
{
    // The socket is a child of this object. Detaching its signals first keeps it from calling
    // onLost on a listener that is being destroyed.
    if (m_socket)
        m_socket->disconnect(this);
}

StreamListener &StreamListener::sharedInstance()
{
    // Made once and parented to the application object, so it is destroyed together with it. The
    // notification center passed here is null.
    static StreamListener *instance = new StreamListener(nullptr, QCoreApplication::instance());
    return *instance;
}

// Connection

void StreamListener::connect(const QString &host)
{
    // A pending retry is stopped so it cannot replace this new connection.
    m_reconnectTimer.stop();
    if (m_socket) {
        // The earlier connection is dropped quietly; the new one announces itself when it opens.
        const bool wasConnected = m_connected;
        // closeSocket records m_lostAt, which endCallsFromBefore uses once the new socket opens.
        closeSocket();
        if (wasConnected) {
            m_connected = false;
            QVStatusMenu::sharedInstance().setStatusItemState(false);
            clearMaps();
        }
    }
    m_host = host;
    m_wanted = true;
    m_buffer.clear();
    // Dials placed here after this moment are spared by endCallsFromBefore.
    m_connectAskedAt = Clock::current().now();
    m_socket = new QTcpSocket(this);
    m_socket->setReadBufferSize(kSocketReadBuffer);
    QObject::connect(m_socket, &QTcpSocket::connected, this, &StreamListener::onConnected);
    // m_socket is read when the signal fires. closeSocket detaches every signal before clearing
    // the pointer, so this never reads null.
    QObject::connect(m_socket, &QTcpSocket::readyRead, this, [this] { takeLines(m_socket->readAll()); });
    QObject::connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        qCInfo(lcMonitor) << "call-monitor feed error" << error;
        onLost();
    });
    // The router closing the feed is a loss too: no more calls would be seen.
    QObject::connect(m_socket, &QTcpSocket::disconnected, this, &StreamListener::onLost);
    qCInfo(lcMonitor) << "connecting to the call-monitor feed of" << host << "port" << m_port;
    // Read-only: nothing is ever sent on the feed.
    m_socket->connectToHost(host, m_port, QIODevice::ReadOnly);
}

void StreamListener::disconnect()
{
    // From here on, reconnectWanted is false, so no retry follows.
    m_wanted = false;
    m_reconnectTimer.stop();
    // connectedChanged(false) is emitted only if the feed was open. The status item and the maps
    // are reset either way.
    const bool wasConnected = std::exchange(m_connected, false);
    closeSocket();
    QVStatusMenu::sharedInstance().setStatusItemState(false);
    clearMaps();
    if (wasConnected)
        emit connectedChanged(false);
}

void StreamListener::onConnected()
{
    qCInfo(lcMonitor) << "Connected";
    m_connected = true;
    // A good connection resets the back-off, so the next loss starts again with the shortest
    // delay.
    m_retryDelayMs = 0;
    post(kCallMonitorStatus);
    QVStatusMenu::sharedInstance().setStatusItemState(true);
    clearMaps();
    endCallsFromBefore();
    emit connectedChanged(true);
}

void StreamListener::endCallsFromBefore()
{
    // The router tells a new connection nothing of the calls that ended while none was open, so
    // a call from before would stay current for ever. Calls placed here since the connection
    // was asked for are still reported on it.
    const QDateTime endedBy = m_lostAt.isValid() ? m_lostAt : Clock::current().now();
    qsizetype ended = 0;
    for (MonitorCall &call : m_monitorCalls) {
        // Kept as they are: calls that have already ended, and dials placed here since connect was
        // called, which the router still reports. Every other call, whether ringing, dialled
        // earlier or connected, is ended.
        if (call.cmd == CallMonitorCommand::DISCONNECT
            || (call.cmd == CallMonitorCommand::DIAL && call.dateStart >= m_connectAskedAt))
            continue;
        call.cmd = CallMonitorCommand::DISCONNECT;
        // The id "-1" marks an ended call, and endStaleCall ignores it.
        call.connID = QStringLiteral("-1");
        // The end is never earlier than the call's start. Example: lost at second 5 and started at
        // second 7, the call ends at second 7.
        call.dateEnd = std::max(endedBy, call.dateStart);
        ++ended;
    }
    // Reset so that the next loss records its own time.
    m_lostAt = QDateTime();
    if (ended == 0)
        return;
    qCInfo(lcMonitor) << ended << "calls from before the feed reopened are no longer current";
    post(kReloadCurrentCalls);
    post(kUpdateCallmonitorDetails);
}

void StreamListener::onLost()
{
    // Returns when the socket is already closed, so a loss reported twice schedules only one
    // retry.
    if (!m_socket)
        return;
    closeSocket();
    // Only a feed that was open reports the loss. A failed attempt just schedules the next retry.
    if (m_connected) {
        m_connected = false;
        QVStatusMenu::sharedInstance().setStatusItemState(false);
        clearMaps();
        post(kCallMonitorStatus);
        emit connectedChanged(false);
    }
    scheduleReconnect();
}

void StreamListener::closeSocket()
{
    if (!m_socket)
        return;
    QTcpSocket *socket = std::exchange(m_socket, nullptr);
    // Detached before abort, so that abort's own disconnected signal cannot reach onLost.
    // deleteLater is used because this may run inside one of the socket's signals.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    m_buffer.clear();
    // Keeps the first loss time across failed attempts. Calls from before are then ended at the
    // moment the feed went away, not at the last retry.
    if (!m_lostAt.isValid())
        m_lostAt = Clock::current().now();
}

void StreamListener::clearMaps()
{
    m_extensions.clear();
    m_connIDs.clear();
    m_extensionMenuPacer->request();
}

bool StreamListener::reconnectWanted() const
{
    if (!m_wanted || m_host.isEmpty())
        return false;
    const auto prefs = preferences();
    // Retries stop when there are no preferences or the call monitor is switched off.
    return prefs && prefs->useCallmonitor();
}

void StreamListener::scheduleReconnect()
{
    if (!reconnectWanted())
        return;
    // The first delay is the configured retry time, at least 1 ms.
    const int first = std::max(1, Timeouts::callMonitorRetryMs.load());
    // Each further loss doubles the delay, up to 60 s, or up to the first delay if that is larger.
    // With 5000 ms the delays are 5000, 10000, 20000, 40000 and then 60000 each time.
    m_retryDelayMs = m_retryDelayMs == 0 ? first : std::min(m_retryDelayMs * 2, std::max(first, kMaxRetryDelayMs));
    qCInfo(lcMonitor) << "call-monitor feed lost; next attempt in" << m_retryDelayMs << "ms";
    m_reconnectTimer.start(m_retryDelayMs);
}

void StreamListener::post(const QString &name)
{
    NotificationCenter::defaultCenter().post(name, this);
}

std::shared_ptr<QVPreferences> StreamListener::preferences() const
{
    return QVPreferencesManager::sharedManager().currentPreferences();
}

// Messages

void StreamListener::takeLines(const QByteArray &bytes)
{
    // If lines were already waiting, a running slice or the queue timer handles the new ones as
    // well.
    const bool idle = m_queue.empty();
    for (QByteArray &line : m_buffer.append(bytes)) {
        const auto queued = qsizetype(m_queue.size());
        // Up to maxQueuedLines lines, every line is queued. Beyond that, up to twice the bound,
        // only lines that end or answer a call are queued, because losing one of those would leave
        // a call current. Everything else is dropped and counted.
        if (queued < maxQueuedLines || (queued < 2 * maxQueuedLines && endsOrAnswersCall(line)))
            m_queue.push_back(std::move(line));
        else
            dropLine();
    }
    // Lines already waiting go in their slice; a read while idle is handled at once.
    if (idle)
        handleQueuedLines();
}

void StreamListener::handleQueuedLines()
{
    // A new budget period starts once the last one is 100 ms old; the first call starts the first
    // period.
    if (!m_budgetPeriod.isValid() || m_budgetPeriod.nsecsElapsed() >= kBudgetPeriodNs) {
        m_budgetPeriod.start();
        m_budgetUsedNs = 0;
    }
    QElapsedTimer slice;
    slice.start();
    // Example: with 23 ms of the period used, room is 2 ms. With 25 ms or more used, room is zero
    // or negative and no line is handled.
    const qint64 room = std::min(kHandlingSliceNs, kBudgetNs - m_budgetUsedNs);
    // The time is checked between lines, so a slice ends only after the line that crosses its
    // limit.
    while (!m_queue.empty() && slice.nsecsElapsed() < room) {
        const QByteArray line = std::move(m_queue.front());
        m_queue.pop_front();
        handleMessage(line);
    }
    m_budgetUsedNs += slice.nsecsElapsed();
    // An empty queue needs no timer, and a timer that is already running keeps its own time.
    if (m_queue.empty() || m_queueTimer.isActive())
        return;
    // With the period's share used up, the rest waits for the next period.
    const qint64 waitNs = m_budgetUsedNs < kBudgetNs ? 0 : kBudgetPeriodNs - m_budgetPeriod.nsecsElapsed();
    // With budget left, the timer fires at 0 ms, after the events already pending. Otherwise it
    // fires when the next period starts. Example: the budget is used up 60 ms into the period, so
    // the timer waits 40 ms.
    m_queueTimer.start(int(std::max<qint64>(0, waitNs) / 1'000'000));
}

void StreamListener::dropLine()
{
    // The first drop of a flood starts its clock and the report timer. Later drops only move the
    // time of the last drop.
    if (m_droppedLines++ == 0) {
        m_dropping.start();
        m_dropReportTimer.start();
    }
    m_sinceLastDrop.start();
}

void StreamListener::reportDroppedLines()
{
    m_dropReportTimer.stop();
    if (m_droppedLines == 0)
        return;
    // The flood lasted from its first drop to its last. Example: first drop 7 s ago, last drop 2 s
    // ago, gives 5.0 s.
    const double seconds = double(m_dropping.elapsed() - m_sinceLastDrop.elapsed()) / 1000;
    qCWarning(lcMonitor).nospace() << "the call-monitor feed sent more lines than could be handled: "
                                   << m_droppedLines << " lines dropped over " << qPrintable(QString::number(seconds, 'f', 1))
                                   << " s";
    m_droppedLines = 0;
}

void StreamListener::handleMessage(QByteArrayView bytes)
{
    const std::optional<CallMonitorLine> line = CallMonitorLine::parse(bytes);
    if (!line) {
        qCDebug(lcMonitor) << "ignored a malformed feed line of" << bytes.size() << "bytes";
        return;
    }
    // Only the four handled commands can set shown. Any other command still requests an
    // announcement.
    bool shown = false;
    const QString command = line->command();
    if (command == CallMonitorCommand::RING)
        shown = handleRing(*line);
    else if (command == CallMonitorCommand::CALL)
        shown = handleCall(*line);
    else if (command == CallMonitorCommand::CONNECT)
        shown = handleConnect(*line);
    else if (command == CallMonitorCommand::DISCONNECT)
        shown = handleDisconnect(*line);

    // The window opens later, in announceMessages, and only if calls are still listed then.
    if (shown && !m_monitorCalls.isEmpty() && windowAnnouncesCalls())
        m_windowWanted = true;
    m_announcePacer->request();
}

void StreamListener::announceMessages()
{
    post(kReloadCurrentCalls);
    // exchange clears the wish, so one opening of the window answers every line since the last
    // announcement.
    if (std::exchange(m_windowWanted, false) && !m_monitorCalls.isEmpty())
        openWindowAndAnnounce();
}

void StreamListener::openWindowAndAnnounce()
{
    // The details are posted even when there is no display.
    if (auto *display = CallMonitorServices::display())
        display->openCallmonitorWindow();
    post(kUpdateCallmonitorDetails);
}

MonitorCall StreamListener::newRecord(const QString &cmd) const
{
    MonitorCall call;
    call.cmd = cmd;
    call.dateStart = Clock::current().now();
    call.dateCreated = call.dateStart;
    call.uid = uniqueID();
    return call;
}

ContactTriple StreamListener::contactForNumber(const QString &number, const QString &connID) const
{
    if (number.isEmpty())
        return {};
    // The reverse search runs only when the local lookup finds no name. Its answer arrives later
    // through setReverseSearchedName.
    const ContactTriple contact = CallerNames::searchNameForPhonenumber(number);
    if (contact.name.isEmpty()) {
        // No number leaves the machine unless the user asked for reverse searches.
        const auto prefs = preferences();
        auto *search = CallMonitorServices::reverseSearch();
        if (search && prefs && prefs->useReverseSearch())
            search->reverseSearchInBackground(connID, number);
    }
    return contact;
}

bool StreamListener::handleRing(const CallMonitorLine &line)
{
    // In a RING line, field 3 is the caller's number, field 4 the line and field 5 the msn.
    const bool shown = showCallForLine(line.field(4), CallStateIncoming, false);
    MonitorCall call = newRecord(CallMonitorCommand::RING);
    call.contact = contactForNumber(line.field(3), line.connectionID());
    call.calltime = line.field(0);
    call.connID = line.connectionID();
    call.line = line.field(4);
    call.number = withoutHashes(line.field(3));
    call.msn = line.field(5);
    call.calltype = CallStateIncoming;
    call.showCall = shown;
    // A connection id is the router's again only once its call ended.
    endStaleCall(call.connID);
    // A hidden incoming call gets no record. Its CONNECT and DISCONNECT then find nothing and
    // change only the extension state. The contact lookup and endStaleCall above run for it all
    // the same.
    if (shown) {
        appendCall(call);
        m_notifier->showNotificationForCall(call);
        runScripts(ScriptCallState::RingEvent, m_monitorCalls.last());
    }
    return shown;
}

bool StreamListener::handleCall(const CallMonitorLine &line)
{
    const QString connID = line.connectionID();
    const QString device = line.field(3);
    endStaleCall(connID);
    qsizetype dial = -1;
    // A CALL line takes up the newest dial placed here that the router has not reported yet,
    // whatever its number. The dial keeps its own number and contact.
    for (qsizetype i = m_monitorCalls.size() - 1; i >= 0; --i) {
        if (m_monitorCalls.at(i).cmd == CallMonitorCommand::DIAL) {
            dial = i;
            break;
        }
    }
    bool shown = false;
    if (dial >= 0) {
        shown = showCallForLine(line.field(4), CallStateOutgoing, false);
        MonitorCall &call = m_monitorCalls[dial];
        call.cmd = CallMonitorCommand::CALL;
        call.extension = device;
        call.extensionTitle = RVBoxPhoneHelper::extensionNameForIntern(device);
        call.line = line.field(4);
        call.msn = line.field(6);
        call.connID = connID;
        call.calltype = CallStateOutgoing;
        if (shown) {
            m_notifier->showNotificationForCall(call);
            runScripts(ScriptCallState::OutgoingStartEvent, m_monitorCalls.at(dial));
        }
    } else {
        // Without such a dial, the call was started on a telephone. It is shown only if the user
        // default monitorOpenExternCalls allows it.
        shown = showCallForLine(line.field(4), CallStateOutgoing, true);
        MonitorCall call = newRecord(CallMonitorCommand::CALL);
        call.contact = contactForNumber(line.field(5), connID);
        call.calltime = line.field(0);
        call.connID = connID;
        call.line = line.field(4);
        call.number = withoutHashes(line.field(5));
        call.msn = line.field(6);
        call.extension = device;
        call.extensionTitle = RVBoxPhoneHelper::extensionNameForIntern(device);
        call.calltype = CallStateOutgoing;
        call.externalStart = true;
        call.showCall = shown;
        if (shown)
            appendCall(call);
    }
    // The connection is mapped to its device even for a hidden call, so that its DISCONNECT can
    // free the extension.
    m_connIDs.insert(connID, device);
    changeState(ExtensionInCall, device);
    return shown;
}

bool StreamListener::handleConnect(const CallMonitorLine &line)
{
    const QString connID = line.connectionID();
    const QString device = line.field(3);
    bool shown = false;
    const qsizetype i = indexForConnID(connID);
    if (i >= 0) {
        MonitorCall &call = m_monitorCalls[i];
        call.cmd = CallMonitorCommand::CONNECT;
        call.extension = device;
        call.extensionTitle = RVBoxPhoneHelper::extensionNameForIntern(device);
        // dateStart is moved to the moment the call was answered.
        call.dateStart = Clock::current().now();
        call.connected = true;
        shown = showCallForLine(call.line, call.calltype, call.externalStart);
    }
    m_connIDs.insert(connID, device);
    changeState(ExtensionInCall, device);
    return shown;
}

bool StreamListener::handleDisconnect(const CallMonitorLine &line)
{
    const QString connID = line.connectionID();
    bool shown = false;
    const qsizetype i = indexForConnID(connID);
    if (i >= 0) {
        MonitorCall &call = m_monitorCalls[i];
        // An incoming call that never reached CONNECT ends as missed. This must be tested before
        // cmd is overwritten.
        if (call.calltype == CallStateIncoming && call.cmd != CallMonitorCommand::CONNECT)
            call.calltype = CallStateMissed;
        call.cmd = CallMonitorCommand::DISCONNECT;
        call.connID = QStringLiteral("-1");
        // In a DISCONNECT line, field 3 carries the duration.
        call.duration = line.field(3);
        call.dateEnd = Clock::current().now();
        shown = showCallForLine(call.line, call.calltype, call.externalStart);
        if (shown) {
            m_notifier->showNotificationForCall(call);
            QStringList memo;
            // A memo linked through setMemoID is read and handed to the end scripts together with
            // the call.
            if (call.memoID) {
                if (auto *memos = CallMonitorServices::memos())
                    memo = memos->getDetailMemoWithID(*call.memoID);
            }
            call.memoSubject = memo.value(0);
            call.memoBody = memo.value(1);
            runScripts(call.calltype == CallStateOutgoing ? ScriptCallState::OutgoingEndEvent
                                                                  : ScriptCallState::IncomingEndEvent,
                       call);
        }
    }
    const auto device = m_connIDs.constFind(connID);
    // The extension is freed even when no record matched, because CALL and CONNECT map hidden
    // calls too.
    if (device != m_connIDs.cend()) {
        const QString code = *device;
        m_connIDs.erase(device);
        changeState(ExtensionFree, code);
    }
    // Every DISCONNECT, shown or not, tells the importer that a call ended.
    m_importAfterCalls->callEnded();
    return shown;
}

void StreamListener::appendCall(const MonitorCall &call)
{
    m_monitorCalls.append(call);
    if (m_monitorCalls.size() <= maxMonitorCalls)
        return;
    // Beyond maxMonitorCalls, the oldest ended call is removed, or the oldest call of all if none
    // has ended. Its script values are released before the erase.
    auto ended = std::find_if(m_monitorCalls.begin(), m_monitorCalls.end(),
                              [](const MonitorCall &c) { return c.cmd == CallMonitorCommand::DISCONNECT; });
    if (ended == m_monitorCalls.end())
        ended = m_monitorCalls.begin();
    QVScriptManager::sharedManager().releaseCall(ended->uid);
    m_monitorCalls.erase(ended);
}

void StreamListener::endStaleCall(const QString &connID)
{
    // The router gives a connection id to a new call only after the last call on it ended; a call
    // still holding the id lost its "DISCONNECT" (a feed that dropped lines or reconnected).
    const qsizetype i = indexForConnID(connID);
    // All ended records share the id "-1", so that id never marks a stale call.
    if (i < 0 || connID == QLatin1String("-1"))
        return;
    MonitorCall &call = m_monitorCalls[i];
    // Dials placed here are left for a CALL line to take up.
    if (call.cmd == CallMonitorCommand::DISCONNECT || call.cmd == CallMonitorCommand::DIAL)
        return;
    call.cmd = CallMonitorCommand::DISCONNECT;
    call.connID = QStringLiteral("-1");
    call.dateEnd = Clock::current().now();
}

void StreamListener::runScripts(int callState, const MonitorCall &call) const
{
    // The script thread works on its own copy of the record, taken now.
    QVScriptManager::sharedManager().executeAppleScriptsWithCallState(callState, call);
}

// Calls placed here and changes from the windows

void StreamListener::resetMonitorCalls()
{
    m_monitorCalls.clear();
}

void StreamListener::removeEndedCalls()
{
    QVScriptManager &scripts = QVScriptManager::sharedManager();
    m_monitorCalls.removeIf([&scripts](const MonitorCall &call) {
        if (call.cmd != CallMonitorCommand::DISCONNECT)
            return false;
        // A call hung up here may still have queued events; its values go after them.
        scripts.releaseCall(call.uid);
        return true;
    });
}

QString StreamListener::addNewCall(const QString &number, const QString &extension, const ContactTriple &contact)
{
    // Without an extension, the call is booked to device "50".
    const QString device = extension.isEmpty() ? QStringLiteral("50") : extension;
    if (number.startsWith(QLatin1String("**"))) {
        // An internal call rings another extension of the router; there is no outside party.
        changeState(ExtensionEngaged, QString(number).remove(QStringLiteral("**")));
        changeState(ExtensionEngaged, device);
        return QString();
    }
    MonitorCall call = newRecord(CallMonitorCommand::DIAL);
    call.number = number;
    call.extension = device;
    call.extensionTitle = RVBoxPhoneHelper::extensionNameForIntern(device);
    call.contact = contact;
    call.calltype = CallStateOutgoing;
    call.showCall = true;
    appendCall(call);
    changeState(ExtensionInCall, device);

    // Returned so the caller can reach this record later by uid, as dialFailed and
    // setContactForUID do.
    const QString uid = call.uid;
    if (windowAnnouncesCalls())
        openWindowAndAnnounce();
    else
        m_notifier->showNotificationForCall(m_monitorCalls.last());
    return uid;
}

bool StreamListener::dialFailed(const QString &uid, const QString &reason)
{
    const qsizetype i = indexForUID(uid);
    // Only a call the router has not taken up yet: once it reported the call, the dial worked.
    if (i < 0 || m_monitorCalls.at(i).cmd != CallMonitorCommand::DIAL)
        return false;
    MonitorCall &call = m_monitorCalls[i];
    qCInfo(lcMonitor) << "a call dialled here was not placed by the router";
    call.cmd = CallMonitorCommand::DISCONNECT;
    call.connected = false;
    call.dateEnd = Clock::current().now();
    call.dialError = reason;
    changeState(ExtensionFree, call.extension);
    post(kReloadCurrentCalls);
    // Returns true only when the window was opened to show the failure.
    if (!windowAnnouncesCalls())
        return false;
    openWindowAndAnnounce();
    return true;
}

bool StreamListener::windowAnnouncesCalls() const
{
    const auto prefs = preferences();
    // Without preferences, the window announces calls. With the notifier or notifications switched
    // on, it does not.
    return !prefs || (!prefs->useNotifier() && !prefs->useNotifications());
}

void StreamListener::cancelCallForUID(const QString &uid)
{
    const qsizetype i = indexForUID(uid);
    if (i < 0)
        return;
    MonitorCall &call = m_monitorCalls[i];
    // Any call with this uid is ended, whatever its state, unlike in dialFailed, which acts only
    // on dials.
    call.cmd = CallMonitorCommand::DISCONNECT;
    call.connected = false;
    changeState(ExtensionFree, call.extension);
    post(kUpdateCallmonitorDetails);
}

void StreamListener::setReverseSearchedName(const QString &name, const QString &connID, const QString &number)
{
    // Runs at once on the main thread. From any other thread it is queued there, and the QPointer
    // drops it if the listener was destroyed in the meantime.
    if (isMainThread()) {
        applyReverseSearchedName(name, connID, number);
        return;
    }
    QPointer<StreamListener> self(this);
    runOnMainThread([self, name, connID, number] {
        if (self)
            self->applyReverseSearchedName(name, connID, number);
    });
}

void StreamListener::applyReverseSearchedName(const QString &name, const QString &connID, const QString &number)
{
    const qsizetype i = indexForConnID(connID);
    // The name applies only while the connection id still belongs to a call with this number. A
    // call that reuses the id for another number does not take it.
    if (i < 0 || m_monitorCalls.at(i).number != withoutHashes(number))
        return;
    // The name replaces the contact, with no contact id and no label.
    m_monitorCalls[i].contact = ContactTriple{QString(), name, QString()};
    post(kUpdateCallmonitorDetails);
    post(kReloadCurrentCalls);
    m_notifier->showNotificationForCall(m_monitorCalls.at(i));
}

void StreamListener::setContactName(const QString &name, const QString &label, const QString &abID,
                                    const QString &connID)
{
    const qsizetype i = indexForConnID(connID);
    if (i < 0)
        return;
    m_monitorCalls[i].contact = ContactTriple{abID, name, label};
    post(kUpdateCallmonitorDetails);
    post(kReloadCurrentCalls);
}

void StreamListener::setMemoID(qint64 memoID, const QString &connID)
{
    const qsizetype i = indexForConnID(connID);
    if (i < 0)
        return;
    // A negative memo id unlinks the memo.
    if (memoID < 0)
        m_monitorCalls[i].memoID.reset();
    else
        m_monitorCalls[i].memoID = memoID;
}

bool StreamListener::setContactForUID(const ContactTriple &contact, const QString &uid)
{
    const qsizetype i = indexForUID(uid);
    if (i < 0)
        return false;
    m_monitorCalls[i].contact = contact;
    post(kUpdateCallmonitorDetails);
    post(kReloadCurrentCalls);
    return true;
}

bool StreamListener::setMemoIDForUID(qint64 memoID, const QString &uid)
{
    const qsizetype i = indexForUID(uid);
    if (i < 0)
        return false;
    if (memoID < 0)
        m_monitorCalls[i].memoID.reset();
    else
        m_monitorCalls[i].memoID = memoID;
    return true;
}

void StreamListener::insertLocalNotification(quint64 notification, const QString &uid)
{
    const qsizetype i = indexForUID(uid);
    if (i >= 0)
        m_monitorCalls[i].localNotification = notification;
}

// Lookups, filter and extension states

qsizetype StreamListener::indexForConnID(const QString &connID) const
{
    // Searched from the newest record, so an id used again finds the latest call.
    for (qsizetype i = m_monitorCalls.size() - 1; i >= 0; --i) {
        if (m_monitorCalls.at(i).connID == connID)
            return i;
    }
    return -1;
}

qsizetype StreamListener::indexForUID(const QString &uid) const
{
    for (qsizetype i = m_monitorCalls.size() - 1; i >= 0; --i) {
        if (m_monitorCalls.at(i).uid == uid)
            return i;
    }
    return -1;
}

bool StreamListener::showCallForLine(const QString &line, int callType, bool startedExternal) const
{
    // Calls started on a telephone need the user default. Apart from that, outgoing calls are
    // always shown.
    if (startedExternal && !UserDefaults::standard().value(QStringLiteral("monitorOpenExternCalls")).toBool())
        return false;
    if (callType == CallStateOutgoing)
        return true;
    const auto prefs = preferences();
    if (!prefs)
        return true;
    const QList<LineEntry> lines = prefs->lines();
    // An incoming call is hidden when a line entry marked hideMonitor ends with the feed's line.
    // Example: the entry "0301234" hides line "1234". An empty line matches every marked entry.
    return std::none_of(lines.cbegin(), lines.cend(),
                        [&](const LineEntry &entry) { return entry.hideMonitor && entry.line.endsWith(line); });
}

void StreamListener::changeState(int state, const QString &deviceCode)
{
    bool isNumber = false;
    const int code = deviceCode.toInt(&isNumber);
    if (isNumber && code == 4) {
        // The ISDN bus: its telephones share the connection, so it is free only when no other
        // connection on the bus remains.
        const bool busInUse = std::any_of(m_connIDs.cbegin(), m_connIDs.cend(),
                                          [](const QString &device) { return device.toInt() == 4; });
        // handleDisconnect erases the ending connection before calling here, so only other
        // connections on the bus keep it engaged. Any state other than free makes the bus engaged.
        const int value = state == ExtensionFree && !busInUse ? ExtensionFree : ExtensionEngaged;
        // Each of the keys 50 to 59 takes the state of the bus.
        for (int key = 50; key <= 59; ++key)
            m_extensions.insert(QString::number(key), value);
    } else if (isNumber && code >= 10 && code <= 29) {
        // Devices 10 to 29 are stored under their code plus 600; for example, 12 is stored under
        // "612".
        m_extensions.insert(QString::number(code + 600), state);
    } else {
        // Any other code, numeric or not, is stored exactly as given.
        m_extensions.insert(deviceCode, state);
    }
    m_extensionMenuPacer->request();
}

QString StreamListener::uniqueID()
{
    // An upper-case UUID without braces, made fresh for each record.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace quorvel
