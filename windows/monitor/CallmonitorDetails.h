#pragma once

#include "MonitorCall.h"

#include <QDateTime>
#include <QString>

namespace quorvel {

// The mode of the call-monitor window's action button.
enum CallmonitorButtonAction : int {
    CallmonitorCallBack = 0,
    CallmonitorHangUp = 1,
    CallmonitorNewMemo = 2,
};

// The columns of the call-monitor window's list: the other party, the own number the call came
// in on or left from, the time it began and how long it lasted.
enum class CallmonitorColumn : int { CallState = 0, Party, Line, Time, Duration, Count };

// What the details pane shows for one call. All texts are plain text.
struct CallmonitorDetails
{
    QString callStateImage; // "1", "2" or "3"
    QString callStateToolTip;
    // The other party: the name, else the number, else that the number was withheld.
    QString name;
    // The number (with the contact's label) when the name line shows a name; else the label.
    QString subLine;
    // What happens with the call; while it rings, the own number it came in on.
    QString stateLine;
    // The running or final duration, or when an unanswered call came.
    QString duration;
    // Why a call dialled here was not placed; empty otherwise.
    QString problem;
    int buttonMode = CallmonitorCallBack;
    QString buttonToolTip;
    // The contact buttons.
    QString contactId;
    bool addContactVisible = false;
    QString addContactToolTip;
    bool showContactEnabled = false;
    QString showContactToolTip;

    bool operator==(const CallmonitorDetails &) const = default;
};

namespace CallmonitorTexts {

// The other party as a list row and the details pane name it: the contact's name, else the
// number, else that it was withheld.
QString partyForCall(const MonitorCall &call);
// The same for the list, where the withheld text is short.
QString partyCell(const MonitorCall &call);
// The party with its number when a name is known ("Anna Berg (0301234)"), for titles.
QString partyWithNumber(const MonitorCall &call);
// The party's number with the contact's label, for a tool tip or a sub-line ("0301234 (mobile)").
QString numberWithLabel(const MonitorCall &call);
// One cell of the list.
QString cellText(const MonitorCall &call, CallmonitorColumn column, const QDateTime &now);
// The list's column titles.
QString columnTitle(CallmonitorColumn column);
// The details pane; the duration of an answered call is shown only for the current call.
CallmonitorDetails detailsForCall(const MonitorCall &call, bool isCurrent, const QDateTime &now);
// The tool-tip key of a button mode ("Anrufen", "hangup", "newMemo").
QString buttonToolTipKey(int mode);
// The clock time a call began, as the list and the pane show it.
QString callTime(const QDateTime &when);
// When a call began: the moment it rang, started or was dialled (older records: their start).
QDateTime beganAt(const MonitorCall &call);

} // namespace CallmonitorTexts
} // namespace quorvel
