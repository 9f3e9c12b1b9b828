/*
 * Turns call-monitor records into desktop notifications and limits their rate.
 * showNotificationForCall builds the text with contentForCall, then delivers or replaces the
 * call's notification and hands the handle to the StreamListener. When the BurstLimiter refuses,
 * calls are only counted, and showSummary posts one summary that it updates each second until a
 * tick finds nothing new. A click looks the call up by its UID and opens a dial URL with its
 * number.
 */
#include "CallNotifier.h"

#include "CallDateFormatter.h"
#include "CallDuration.h"

#include "LocalizedStrings.h"
#include "StreamListener.h"
#include "UserNotificationCenter.h"
#include "Workspace.h"

#include <QLocale>
#include <QLoggingCategory>

namespace quorvel {

namespace {
Q_LOGGING_CATEGORY(lcCallNotify, "quorvel.callmonitor.notify")

const QString kIncoming = QStringLiteral("Incoming Call");
const QString kOutgoing = QStringLiteral("Outgoing Call");
const QString kAbsentia = QStringLiteral("Call in Absentia");

} // namespace

// The notifier is a child of the listener, so it is destroyed with it; m_fixedCenter records
// whether a centre was passed in.
CallNotifier::CallNotifier(StreamListener &listener, UserNotificationCenter *center)
    : QObject(&listener)
    , m_listener(listener)
    , m_center(center)
    , m_fixedCenter(center != nullptr)
{
    // Single-shot: showSummary restarts it only while calls keep being summed, so the timer stops
    // by itself once a stream is over.
    m_summaryTimer.setSingleShot(true);
    connect(&m_summaryTimer, &QTimer::timeout, this, &CallNotifier::showSummary);
}

CallNotifier::~CallNotifier() = default;

UserNotificationCenter &CallNotifier::center() const
{
    // A given centre that has since been destroyed turns the QPointer null, and the desktop's
    // default centre is used instead.
    return m_fixedCenter && m_center ? *m_center : UserNotificationCenter::defaultCenter();
}

CallNotificationContent CallNotifier::contentForCall(const MonitorCall &call)
{
    CallNotificationContent content;
    // A DIAL record leaves show false, so nothing is delivered for it.
    if (call.cmd == CallMonitorCommand::DIAL)
        return content;
    content.show = true;

    QString titleKey;
    // "Incoming Call" is the default name, changed only by CALL and DISCONNECT; a CONNECT record
    // sets no title key, so its title stays empty.
    content.name = kIncoming;
    if (call.cmd == CallMonitorCommand::RING) {
        titleKey = QStringLiteral("incomingcall");
    } else if (call.cmd == CallMonitorCommand::CALL) {
        titleKey = call.externalStart ? QStringLiteral("outgoingcall") : QStringLiteral("answerheadset");
        content.name = kOutgoing;
    } else if (call.cmd == CallMonitorCommand::DISCONNECT) {
        // An unconnected DISCONNECT is named "Call in Absentia"; only missed and outgoing types
        // get a title, and only a missed call stays on screen.
        if (call.connected) {
            titleKey = QStringLiteral("callfinished");
            content.name = call.calltype == CallStateOutgoing ? kOutgoing : kIncoming;
        } else {
            content.name = kAbsentia;
            if (call.calltype == CallStateMissed) {
                titleKey = QStringLiteral("callabsentia");
                content.sticky = true;
            } else if (call.calltype == CallStateOutgoing) {
                titleKey = QStringLiteral("callnotavailable");
            }
        }
    }
    content.title = titleKey.isEmpty() ? QString() : tr_(titleKey);

    if (!call.contact.name.isEmpty())
        content.subtitle = call.contact.name;
    else
        content.subtitle = tr_(call.number.isEmpty() ? QStringLiteral("unknownnumber") : QStringLiteral("unknowncaller"));

    QString text = call.number;
    if (!call.contact.label.isEmpty())
        text = QStringLiteral("%1 (%2)").arg(text, tr_(call.contact.label).remove(QLatin1Char('\t')));
    if (call.cmd == CallMonitorCommand::DISCONNECT) {
        // An ended call adds a second line: the duration when it was connected, otherwise the
        // start date, or the router's raw time text when dateStart is invalid. Other commands add
        // the own line when it is known.
        if (call.connected)
            text = QStringLiteral("%1\n%2 %3").arg(text, tr_(QStringLiteral("callduration")), formattedDuration(call.duration));
        else
            text = QStringLiteral("%1\n%2").arg(text, call.dateStart.isValid() ? CallDateFormatter::formatCallDate(call.dateStart) : call.calltime);
    } else if (!call.line.isEmpty()) {
        text = QStringLiteral("%1\n%2 %3").arg(text, tr_(QStringLiteral("line")), call.line);
    }
    content.informativeText = text;
    return content;
}

void CallNotifier::showNotificationForCall(const MonitorCall &call)
{
    UserNotificationCenter &nc = center();
    // Activation is connected to whichever centre is in use now. When center() has switched since
    // the last call, the old centre's connections to this object are removed first, so one click
    // is never handled twice.
    if (m_connectedCenter != &nc) {
        if (m_connectedCenter)
            QObject::disconnect(m_connectedCenter, nullptr, this, nullptr);
        QObject::connect(&nc, &UserNotificationCenter::notificationActivated, this, &CallNotifier::onActivated);
        m_connectedCenter = &nc;
    }
    if (!nc.isAvailable())
        return;
    const CallNotificationContent content = contentForCall(call);
    if (!content.show)
        return;
    // Once calls are summed up, the rest of the stream goes into the summary as well.
    if (m_summaryTimer.isActive() || !m_limiter.tryTake()) {
        // The limiter is asked only while no summary is running, so once it refuses, every later
        // call is counted until a summary tick finds a quiet second.
        ++m_summedPending;
        // Only the first summed call starts the timer; later ones leave the running interval
        // unchanged.
        if (!m_summaryTimer.isActive())
            m_summaryTimer.start(kSummaryIntervalMs);
        return;
    }

    UserNotification note;
    note.title = content.title;
    note.subtitle = content.subtitle;
    note.informativeText = content.informativeText;
    note.sticky = content.sticky;
    // The UID lets onActivated find the call again when this notification is clicked.
    note.userInfo = {{QStringLiteral("UID"), call.uid}};
    // The call's notification is updated, not shown a second time.
    const quint64 handle = call.localNotification ? nc.replaceDeliveredNotification(*call.localNotification, note)
                                                  : nc.deliverNotification(note);
    // A handle of 0 counts as no delivery, so nothing is recorded for the call.
    if (handle != 0)
        m_listener.insertLocalNotification(handle, call.uid);
}

void CallNotifier::showSummary()
{
    // Reached after a full interval with no new summed call. The timer is not restarted here, so
    // the limiter decides again for the next call.
    if (m_summedPending == 0) {
        // The stream is over; the summary stays on screen and the next stream gets its own.
        m_summedTotal = 0;
        m_summaryHandle.reset();
        return;
    }
    // Pending counts join the running total; 4 calls summed in the first second and 3 in the next
    // show 4, then 7.
    m_summedTotal += std::exchange(m_summedPending, 0);
    UserNotificationCenter &nc = center();
    if (nc.isAvailable()) {
        UserNotification note;
        note.title = tr_(QStringLiteral("callsSummedUpTitle"));
        note.informativeText = tr_(QStringLiteral("callsSummedUp")).arg(QLocale().toString(m_summedTotal));
        // The summary replaces its own earlier notification, so only one is on screen. A failed
        // delivery (handle 0) drops the stored handle, and the next tick delivers a new one.
        const quint64 handle = m_summaryHandle ? nc.replaceDeliveredNotification(*m_summaryHandle, note)
                                               : nc.deliverNotification(note);
        m_summaryHandle = handle != 0 ? std::optional<quint64>(handle) : std::nullopt;
    }
    // Looks again: more summed up means a new count, none means the stream is over.
    m_summaryTimer.start(kSummaryIntervalMs);
}

void CallNotifier::onActivated(quint64, const QVariantMap &userInfo)
{
    // A notification without a UID, or with one whose call is gone from the list, gives a negative
    // index, and the click does nothing.
    const qsizetype index = m_listener.indexForUID(userInfo.value(QStringLiteral("UID")).toString());
    if (index < 0)
        return;
    const QString number = m_listener.monitorCalls().at(index).number;
    if (number.isEmpty())
        return;
    // The program's own "dial" URL handler opens the dial window with the number. The number
    // goes in the path: as an authority ("dial://0301234") URL parsing would read it as an
    // IPv4 address.
    const QUrl url(QStringLiteral("dial:") + QString::fromLatin1(QUrl::toPercentEncoding(number, "+*")),
                   QUrl::StrictMode);
    // Every character except unreserved ones, "+" and "*" is percent-encoded, so a "#" becomes %23
    // rather than starting a fragment. StrictMode marks a malformed URL invalid instead of
    // repairing it, so such a number only logs a warning.
    if (!url.isValid()) {
        qCWarning(lcCallNotify) << "no call-back URL for the clicked notification";
        return;
    }
    Workspace::openURL(url);
}

} // namespace quorvel
