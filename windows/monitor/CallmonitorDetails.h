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

// The columns of the call-monitor window's list.
enum class CallmonitorColumn : int { CallState = 0, Number, Name, Duration, Count };

// What the details pane shows for one call. All texts are plain text.
struct CallmonitorDetails
{
    QString callStateImage; // "1", "2" or "3"
    QString callStateToolTip;
    QString name;
    QString subLine;
    QString stateLine;
    QString duration;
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

// The caller's name, or the text for an unknown number or caller.
QString nameForCall(const MonitorCall &call);
// One cell of the list.
QString cellText(const MonitorCall &call, CallmonitorColumn column, const QDateTime &now);
// The details pane; the duration of an answered call is shown only for the current call.
CallmonitorDetails detailsForCall(const MonitorCall &call, bool isCurrent, const QDateTime &now);
// The tool-tip key of a button mode ("Anrufen", "hangup", "newMemo").
QString buttonToolTipKey(int mode);
// The call time of a call that ended without being answered, as the list shows it.
QString callTime(const QDateTime &when);

} // namespace CallmonitorTexts
} // namespace quorvel
