/*
 * Builds the plain texts the call monitor shows for one MonitorCall: list cells, column titles and
 * the contents of the details pane. The functions only read the call and a given time, with no
 * state of their own. Text from the call, such as names, numbers, labels and extension titles,
 * goes through OutsideText::shown before it is returned. detailsForCall picks the state line,
 * duration and action-button mode from the call's cmd, and the helpers in the anonymous namespace
 * build its pieces.
 */
#include "CallmonitorDetails.h"

#include "CallDuration.h"
#include "LocalizedStrings.h"
#include "OutsideText.h"

#include <QLocale>

namespace quorvel::CallmonitorTexts {

namespace {

bool hasCmd(const MonitorCall &call, QLatin1String cmd)
{
    // cmd is compared exactly against the CallMonitorCommand constant.
    return call.cmd == cmd;
}

QString translatedLabel(const MonitorCall &call)
{
    if (call.contact.label.isEmpty())
        return {};
    // An empty label stays empty rather than being looked up; tabs are taken out of the translated
    // label.
    return tr_(call.contact.label).remove(QLatin1Char('\t'));
}

qint64 secondsBetween(const QDateTime &from, const QDateTime &to)
{
    // If either time is invalid, the result is 0 seconds; otherwise it is signed, e.g. 10:00:00 to
    // 10:01:30 gives 90.
    return from.isValid() && to.isValid() ? from.secsTo(to) : 0;
}

// While a call rings, the own number it came in on ("Line: 5551"); the list shows every call's.
QString ringingLine(const MonitorCall &call)
{
    if (call.line.isEmpty())
        return tr_(QStringLiteral("incomingcall"));
    return QStringLiteral("%1 %2").arg(tr_(QStringLiteral("line")), call.line);
}

// The state text with the extension that took or started the call: "Connected (Kitchen)". An
// extension the location does not know by name is left out rather than called "unknown".
QString withExtension(const QString &state, const MonitorCall &call)
{
    // The extension title is compared with the translated "unknown" text, so a title that matches
    // it in the current language is left out.
    if (call.extensionTitle.isEmpty() || call.extensionTitle == tr_(QStringLiteral("unknown")))
        return state;
    return QStringLiteral("%1 (%2)").arg(state, call.extensionTitle);
}

QString durationText(qint64 seconds)
{
    return QStringLiteral("%1 %2").arg(tr_(QStringLiteral("callduration")), formattedDuration(seconds));
}

} // namespace

QDateTime beganAt(const MonitorCall &call)
{
    // dateCreated is used when it is valid; records without it fall back to dateStart.
    return call.dateCreated.isValid() ? call.dateCreated : call.dateStart;
}

QString callTime(const QDateTime &when)
{
    // The current locale's short time format is used, with no date; an invalid time gives an empty
    // string.
    return when.isValid() ? QLocale().toString(when.time(), QLocale::ShortFormat) : QString();
}

QString partyForCall(const MonitorCall &call)
{
    // The name wins over the number; with neither, the unknown-number text is returned.
    if (!call.contact.name.isEmpty())
        return OutsideText::shown(call.contact.name);
    if (!call.number.isEmpty())
        return OutsideText::shown(call.number);
    return tr_(QStringLiteral("unknownnumber"));
}

QString partyCell(const MonitorCall &call)
{
    // This branch catches the case where both name and number are empty, so the partyForCall call
    // below never reaches its unknown-number text.
    if (call.contact.name.isEmpty() && call.number.isEmpty())
        return tr_(QStringLiteral("withheld"));
    return partyForCall(call);
}

QString partyWithNumber(const MonitorCall &call)
{
    // The combined form needs both parts; otherwise it falls back to the name alone or the number
    // alone.
    if (call.contact.name.isEmpty() || call.number.isEmpty())
        return partyForCall(call);
    return OutsideText::shown(QStringLiteral("%1 (%2)").arg(call.contact.name, call.number));
}

QString numberWithLabel(const MonitorCall &call)
{
    const QString label = translatedLabel(call);
    // With no number, the label alone is returned, and it may be empty.
    if (call.number.isEmpty())
        return OutsideText::shown(label);
    if (label.isEmpty())
        return OutsideText::shown(call.number);
    return OutsideText::shown(QStringLiteral("%1 (%2)").arg(call.number, label));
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
        // An unknown mode gives an empty key.
        return {};
    }
}

QString columnTitle(CallmonitorColumn column)
{
    switch (column) {
    case CallmonitorColumn::Party:
        return tr_(QStringLiteral("monitorParty"));
    case CallmonitorColumn::Line:
        return tr_(QStringLiteral("monitorLine"));
    case CallmonitorColumn::Time:
        return tr_(QStringLiteral("monitorTime"));
    case CallmonitorColumn::Duration:
        return tr_(QStringLiteral("title_duration"));
    // The picture column has no title here; headerData gives it an accessible name of its own.
    case CallmonitorColumn::CallState:
    case CallmonitorColumn::Count:
        break;
    }
    return {};
}

QString cellText(const MonitorCall &call, CallmonitorColumn column, const QDateTime &now)
{
    using namespace CallMonitorCommand;
    switch (column) {
    case CallmonitorColumn::CallState:
        // The call type as a number is the key of the state picture.
        return QString::number(call.calltype);
    case CallmonitorColumn::Party:
        return partyCell(call);
    case CallmonitorColumn::Line:
        // Numbers come from the feed: shown without direction controls.
        return OutsideText::shown(call.line);
    case CallmonitorColumn::Time:
        return callTime(beganAt(call));
    case CallmonitorColumn::Duration:
        // A connected call's duration runs until now; an ended call that was answered counts from
        // start to end; any other call shows nothing. Example: dateStart 10:00:00 with now
        // 10:02:05 gives 125 seconds to formattedDuration.
        if (hasCmd(call, CONNECT))
            return formattedDuration(secondsBetween(call.dateStart, now));
        if (hasCmd(call, DISCONNECT) && call.connected)
            return formattedDuration(secondsBetween(call.dateStart, call.dateEnd));
        return {};
    case CallmonitorColumn::Count:
        break;
    }
    return {};
}

CallmonitorDetails detailsForCall(const MonitorCall &call, bool isCurrent, const QDateTime &now)
{
    using namespace CallMonitorCommand;
    CallmonitorDetails d;
    d.contactId = call.contact.abid;
    // With no address book id, adding is offered only when there is a number to file; with an id,
    // showing the contact is enabled instead.
    if (call.contact.abid.isEmpty()) {
        d.addContactVisible = !call.number.isEmpty();
        d.addContactToolTip = tr_(QStringLiteral("addcontacttoab"));
    } else {
        d.showContactEnabled = true;
        d.showContactToolTip = tr_(QStringLiteral("showContact"));
    }
    d.callStateImage = QString::number(call.calltype);
    d.name = partyForCall(call);
    // Under a name the number; under a number its label, if the book gave one.
    d.subLine = call.contact.name.isEmpty() ? (call.number.isEmpty() ? QString() : translatedLabel(call))
                                            : numberWithLabel(call);

    // Each known cmd sets the state line and the button mode. An unmatched cmd leaves stateLine
    // empty and buttonMode at its default, CallmonitorCallBack.
    if (hasCmd(call, RING)) {
        d.stateLine = ringingLine(call);
        d.buttonMode = CallmonitorNewMemo;
        d.callStateToolTip = tr_(QStringLiteral("incomingcall"));
    } else if (hasCmd(call, CONNECT)) {
        d.stateLine = withExtension(tr_(QStringLiteral("connected")), call);
        d.buttonMode = CallmonitorNewMemo;
        // A running duration is filled in only for the current call; otherwise duration stays
        // empty.
        if (isCurrent)
            d.duration = durationText(secondsBetween(call.dateStart, now));
    } else if (hasCmd(call, DISCONNECT)) {
        d.buttonMode = CallmonitorCallBack;
        if (call.connected) {
            d.stateLine = withExtension(tr_(QStringLiteral("callfinished")), call);
            d.duration = durationText(secondsBetween(call.dateStart, call.dateEnd));
        } else {
            // An unanswered call uses one text when outgoing and another for any other call type;
            // its duration field shows the time it began instead of a length.
            d.stateLine = tr_(call.calltype == CallStateOutgoing ? QStringLiteral("callnotavailable")
                                                                 : QStringLiteral("callabsentia"));
            d.duration = tr_(QStringLiteral("callTimeAt")).arg(callTime(beganAt(call)));
            d.problem = call.dialError;
        }
    } else if (hasCmd(call, CALL)) {
        // externalStart decides between an outgoing-call state with the memo button and the
        // headset prompt with the hang-up button.
        if (call.externalStart) {
            d.stateLine = withExtension(tr_(QStringLiteral("outgoingcall")), call);
            d.buttonMode = CallmonitorNewMemo;
        } else {
            d.stateLine = tr_(QStringLiteral("answerheadset"));
            d.buttonMode = CallmonitorHangUp;
        }
        d.callStateToolTip = tr_(QStringLiteral("outgoingcall"));
    } else if (hasCmd(call, DIAL)) {
        d.stateLine = tr_(QStringLiteral("willconnected"));
        d.buttonMode = CallmonitorHangUp;
        d.callStateToolTip = tr_(QStringLiteral("outgoingcall"));
    }
    // The own number and the extension's name come from the router.
    d.stateLine = OutsideText::shown(d.stateLine).trimmed();
    d.subLine = OutsideText::shown(d.subLine);
    // The tooltip is the translation of the key for the chosen button mode.
    d.buttonToolTip = tr_(buttonToolTipKey(d.buttonMode));
    return d;
}

} // namespace quorvel::CallmonitorTexts
