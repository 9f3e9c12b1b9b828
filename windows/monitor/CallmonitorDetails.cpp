#include "CallmonitorDetails.h"

#include "CallDuration.h"
#include "LocalizedStrings.h"
#include "OutsideText.h"

#include <QLocale>

namespace quorvel::CallmonitorTexts {

namespace {

bool hasCmd(const MonitorCall &call, QLatin1String cmd)
{
    return call.cmd == cmd;
}

QString translatedLabel(const MonitorCall &call)
{
    if (call.contact.label.isEmpty())
        return {};
    return tr_(call.contact.label).remove(QLatin1Char('\t'));
}

// The label, else the number, in brackets after a text.
QString withLabelOrNumber(const QString &text, const MonitorCall &call)
{
    const QString label = translatedLabel(call);
    const QString extra = label.isEmpty() ? call.number : label;
    return extra.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, extra);
}

qint64 secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return from.isValid() && to.isValid() ? from.secsTo(to) : 0;
}

} // namespace

QString callTime(const QDateTime &when)
{
    return when.isValid() ? QLocale().toString(when.time(), QStringLiteral("HH:mm:ss")) : QString();
}

QString nameForCall(const MonitorCall &call)
{
    if (!call.contact.name.isEmpty())
        return OutsideText::shown(call.contact.name);
    return tr_(call.number.isEmpty() ? QStringLiteral("unknownnumber") : QStringLiteral("unknowncaller"));
}

QString buttonToolTipKey(int mode)
{
    switch (mode) {
    case CallmonitorCallBack:
        return QStringLiteral("Anrufen");
    case CallmonitorHangUp:
        return QStringLiteral("hangup");
    case CallmonitorNewMemo:
        return QStringLiteral("newMemo");
    default:
        return {};
    }
}

namespace {

QString cellTextOf(const MonitorCall &call, CallmonitorColumn column, const QDateTime &now)
{
    using namespace CallMonitorCommand;
    switch (column) {
    case CallmonitorColumn::CallState:
        return QString::number(call.calltype);
    case CallmonitorColumn::Number:
        if (hasCmd(call, RING) || hasCmd(call, DIAL) || hasCmd(call, CALL))
            return call.number;
        if (hasCmd(call, CONNECT) || (hasCmd(call, DISCONNECT) && call.connected))
            return call.extensionTitle;
        if (hasCmd(call, DISCONNECT))
            return call.line;
        return {};
    case CallmonitorColumn::Name:
        return nameForCall(call);
    case CallmonitorColumn::Duration:
        if (hasCmd(call, CONNECT))
            return formattedDuration(secondsBetween(call.dateStart, now));
        if (hasCmd(call, DISCONNECT) && call.connected)
            return formattedDuration(secondsBetween(call.dateStart, call.dateEnd));
        if (hasCmd(call, DISCONNECT))
            return callTime(call.dateStart);
        return {};
    case CallmonitorColumn::Count:
        break;
    }
    return {};
}

} // namespace

QString cellText(const MonitorCall &call, CallmonitorColumn column, const QDateTime &now)
{
    // Numbers, names and lines come from the feed and the address book.
    return OutsideText::shown(cellTextOf(call, column, now));
}

CallmonitorDetails detailsForCall(const MonitorCall &call, bool isCurrent, const QDateTime &now)
{
    using namespace CallMonitorCommand;
    CallmonitorDetails d;
    d.contactId = call.contact.abid;
    if (call.contact.abid.isEmpty()) {
        d.addContactVisible = !call.number.isEmpty();
        d.addContactToolTip = tr_(QStringLiteral("addcontacttoab"));
    } else {
        d.showContactEnabled = true;
        d.showContactToolTip = tr_(QStringLiteral("showContact"));
    }
    d.callStateImage = QString::number(call.calltype);
    d.name = nameForCall(call);

    if (hasCmd(call, RING)) {
        if (!call.line.isEmpty())
            d.stateLine = QStringLiteral("%1 %2").arg(tr_(QStringLiteral("line")), call.line);
        d.buttonMode = CallmonitorNewMemo;
        const QString label = translatedLabel(call);
        d.subLine = label.isEmpty() ? call.number : label;
        d.callStateToolTip = tr_(QStringLiteral("incomingcall"));
    } else if (hasCmd(call, CONNECT)) {
        d.stateLine = tr_(QStringLiteral("connected"));
        d.buttonMode = CallmonitorNewMemo;
        if (isCurrent)
            d.duration = formattedDuration(secondsBetween(call.dateStart, now));
    } else if (hasCmd(call, DISCONNECT)) {
        d.buttonMode = CallmonitorCallBack;
        if (call.connected) {
            d.stateLine = tr_(QStringLiteral("callfinished"));
            d.duration = withLabelOrNumber(formattedDuration(secondsBetween(call.dateStart, call.dateEnd)), call);
        } else {
            d.stateLine = tr_(call.calltype == CallStateOutgoing ? QStringLiteral("callnotavailable")
                                                                 : QStringLiteral("callabsentia"));
            d.duration = withLabelOrNumber(callTime(call.dateStart), call);
        }
    } else if (hasCmd(call, CALL)) {
        if (call.externalStart) {
            d.stateLine = QStringLiteral("%1 (%2)").arg(tr_(QStringLiteral("outgoingcall")), call.extensionTitle);
            d.buttonMode = CallmonitorNewMemo;
        } else {
            d.stateLine = tr_(QStringLiteral("answerheadset"));
            d.buttonMode = CallmonitorHangUp;
        }
        d.subLine = translatedLabel(call);
        d.callStateToolTip = tr_(QStringLiteral("outgoingcall"));
    } else if (hasCmd(call, DIAL)) {
        d.stateLine = tr_(QStringLiteral("willconnected"));
        d.buttonMode = CallmonitorHangUp;
        d.subLine = translatedLabel(call);
        d.callStateToolTip = tr_(QStringLiteral("outgoingcall"));
    }
    d.stateLine = OutsideText::shown(d.stateLine).trimmed();
    d.subLine = OutsideText::shown(d.subLine);
    d.duration = OutsideText::shown(d.duration);
    d.buttonToolTip = tr_(buttonToolTipKey(d.buttonMode));
    return d;
}

} // namespace quorvel::CallmonitorTexts
