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

const QString kCallMonitorStatus = QStringLiteral("CALLMONITORSTATUS");
const QString kUpdateExtensionMenu = QStringLiteral("UPDATEEXTENSIONMENU");
const QString kReloadCurrentCalls = QStringLiteral("RELOADCURRENTCALLS");
const QString kUpdateCallmonitorDetails = QStringLiteral("UPDATECALLMONITORDETAILS");

QString withoutHashes(QString number)
{
    return number.remove(QLatin1Char('#'));
}
} // namespace

StreamListener::StreamListener(UserNotificationCenter *notificationCenter, QObject *parent)
    : QObject(parent)
    , m_notifier(new CallNotifier(*this, notificationCenter))
    , m_importAfterCalls(new ImportAfterCalls(this))
{
    m_reconnectTimer.setSingleShot(true);
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (reconnectWanted())
            connect(m_host);
    });
}

StreamListener::~StreamListener()
{
    if (m_socket)
        m_socket->disconnect(this);
}

StreamListener &StreamListener::sharedInstance()
{
    static StreamListener *instance = new StreamListener(nullptr, QCoreApplication::instance());
    return *instance;
}

// Connection

void StreamListener::connect(const QString &host)
{
    m_reconnectTimer.stop();
    if (m_socket) {
        // The earlier connection is dropped quietly; the new one announces itself when it opens.
        const bool wasConnected = m_connected;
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
    m_socket = new QTcpSocket(this);
    QObject::connect(m_socket, &QTcpSocket::connected, this, &StreamListener::onConnected);
    QObject::connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        const QByteArray bytes = m_socket->readAll();
        for (const QByteArray &line : m_buffer.append(bytes))
            handleMessage(line);
    });
    QObject::connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        qCInfo(lcMonitor) << "call-monitor feed error" << error;
        onLost();
    });
    // The router closing the feed is a loss too: no more calls would be seen.
    QObject::connect(m_socket, &QTcpSocket::disconnected, this, &StreamListener::onLost);
    qCInfo(lcMonitor) << "connecting to the call-monitor feed of" << host << "port" << m_port;
    m_socket->connectToHost(host, m_port, QIODevice::ReadOnly);
}

void StreamListener::disconnect()
{
    m_wanted = false;
    m_reconnectTimer.stop();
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
    m_retryDelayMs = 0;
    post(kCallMonitorStatus);
    QVStatusMenu::sharedInstance().setStatusItemState(true);
    clearMaps();
    emit connectedChanged(true);
}

void StreamListener::onLost()
{
    if (!m_socket)
        return;
    closeSocket();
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
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    m_buffer.clear();
}

void StreamListener::clearMaps()
{
    m_extensions.clear();
    m_connIDs.clear();
    post(kUpdateExtensionMenu);
}

bool StreamListener::reconnectWanted() const
{
    if (!m_wanted || m_host.isEmpty())
        return false;
    const auto prefs = preferences();
    return prefs && prefs->useCallmonitor();
}

void StreamListener::scheduleReconnect()
{
    if (!reconnectWanted())
        return;
    const int first = std::max(1, Timeouts::callMonitorRetryMs.load());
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

void StreamListener::handleMessage(QByteArrayView bytes)
{
    const std::optional<CallMonitorLine> line = CallMonitorLine::parse(bytes);
    if (!line) {
        qCDebug(lcMonitor) << "ignored a malformed feed line of" << bytes.size() << "bytes";
        return;
    }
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

    post(kReloadCurrentCalls);
    const auto prefs = preferences();
    const bool notifierChosen = prefs && (prefs->useNotifier() || prefs->useNotifications());
    if (shown && !m_monitorCalls.isEmpty() && !notifierChosen)
        openWindowAndAnnounce();
}

void StreamListener::openWindowAndAnnounce()
{
    if (auto *display = CallMonitorServices::display())
        display->openCallmonitorWindow();
    post(kUpdateCallmonitorDetails);
}

MonitorCall StreamListener::newRecord(const QString &cmd) const
{
    MonitorCall call;
    call.cmd = cmd;
    call.dateStart = Clock::current().now();
    call.uid = uniqueID();
    return call;
}

ContactTriple StreamListener::contactForNumber(const QString &number, const QString &connID) const
{
    if (number.isEmpty())
        return {};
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
    if (shown) {
        m_monitorCalls.append(call);
        m_notifier->showNotificationForCall(call);
        runScripts(ScriptCallState::RingEvent, m_monitorCalls.last());
    }
    return shown;
}

bool StreamListener::handleCall(const CallMonitorLine &line)
{
    const QString connID = line.connectionID();
    const QString device = line.field(3);
    qsizetype dial = -1;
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
            m_monitorCalls.append(call);
    }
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
        if (call.calltype == CallStateIncoming && call.cmd != CallMonitorCommand::CONNECT)
            call.calltype = CallStateMissed;
        call.cmd = CallMonitorCommand::DISCONNECT;
        call.connID = QStringLiteral("-1");
        call.duration = line.field(3);
        call.dateEnd = Clock::current().now();
        shown = showCallForLine(call.line, call.calltype, call.externalStart);
        if (shown) {
            m_notifier->showNotificationForCall(call);
            QStringList memo;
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
    if (device != m_connIDs.cend()) {
        const QString code = *device;
        m_connIDs.erase(device);
        changeState(ExtensionFree, code);
    }
    m_importAfterCalls->callEnded();
    return shown;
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

void StreamListener::addNewCall(const QString &number, const QString &extension, const ContactTriple &contact)
{
    const QString device = extension.isEmpty() ? QStringLiteral("50") : extension;
    if (number.startsWith(QLatin1String("**"))) {
        // An internal call rings another extension of the router; there is no outside party.
        changeState(ExtensionEngaged, QString(number).remove(QStringLiteral("**")));
        changeState(ExtensionEngaged, device);
        return;
    }
    MonitorCall call = newRecord(CallMonitorCommand::DIAL);
    call.number = number;
    call.extension = device;
    call.extensionTitle = RVBoxPhoneHelper::extensionNameForIntern(device);
    call.contact = contact;
    call.calltype = CallStateOutgoing;
    call.showCall = true;
    m_monitorCalls.append(call);
    changeState(ExtensionInCall, device);

    const auto prefs = preferences();
    if (!prefs || (!prefs->useNotifier() && !prefs->useNotifications()))
        openWindowAndAnnounce();
    else
        m_notifier->showNotificationForCall(m_monitorCalls.last());
}

void StreamListener::cancelCallForUID(const QString &uid)
{
    const qsizetype i = indexForUID(uid);
    if (i < 0)
        return;
    MonitorCall &call = m_monitorCalls[i];
    call.cmd = CallMonitorCommand::DISCONNECT;
    call.connected = false;
    changeState(ExtensionFree, call.extension);
    post(kUpdateCallmonitorDetails);
}

void StreamListener::setReverseSearchedName(const QString &name, const QString &connID, const QString &number)
{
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
    if (i < 0 || m_monitorCalls.at(i).number != withoutHashes(number))
        return;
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
    if (startedExternal && !UserDefaults::standard().value(QStringLiteral("monitorOpenExternCalls")).toBool())
        return false;
    if (callType == CallStateOutgoing)
        return true;
    const auto prefs = preferences();
    if (!prefs)
        return true;
    const QList<LineEntry> lines = prefs->lines();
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
        const int value = state == ExtensionFree && !busInUse ? ExtensionFree : ExtensionEngaged;
        for (int key = 50; key <= 59; ++key)
            m_extensions.insert(QString::number(key), value);
    } else if (isNumber && code >= 10 && code <= 29) {
        m_extensions.insert(QString::number(code + 600), state);
    } else {
        m_extensions.insert(deviceCode, state);
    }
    post(kUpdateExtensionMenu);
}

QString StreamListener::uniqueID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace quorvel
