#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel {

class QVCallinglist;

// The list code of a CSV export (the export sheet's list choice).
enum ExportListFilter : int {
    ExportAll = 0,
    ExportIncoming = 1,
    ExportMissed = 2,
    ExportOutgoing = 3,
    ExportAllSeparator = 4,
    ExportNewCalls = 5,
    ExportFirstSmartList = 6,
};

// The calls leaving the store: a CSV text of one list, and the two data files of the user's
// web application ("data.js", "currentdata.js").
class CallListExport
{
public:
    // The calls of one list for a spreadsheet: a line of the chosen field titles (the localized
    // "title_..." texts; others are left out), then the calls, oldest first, one line each. Each
    // field is enclosed, an enclosure inside a value doubled so that the value keeps its column,
    // and the fields are separated by the delimiter. The call state is written as its list's
    // name ("Incoming"). Empty when no field is chosen.
    static QString exportCallsFromListForProfile(QVCallinglist &store, const QString &profile, int filter,
        const QStringList &fields, const QString &delimiter, const QString &enclosure);

    // A call state as the export writes it.
    static QString callStateText(qint64 state);
    // One field of an export line: the enclosure, the value, the enclosure and the delimiter.
    // An enclosure inside the value is doubled; without an enclosure a line break becomes a
    // blank, so that the record stays on its line.
    static QString csvField(QString value, const QString &enclosure, const QString &delimiter);

    // Writes "data.js" (the latest 50 calls) into the folder "iPhoneExportPath" when it exists and
    // runs the script "iPhoneExportScript" when one is set. False when no file was written.
    static bool exportiPhoneCallerlistForProfile(QVCallinglist &store, const QString &profile);
    // The same for the current location into the shared store, on a thread of its own.
    static void exportiPhoneCallerlist();
    // Writes "currentdata.js" from the current calls (each read at positions 1 to 5: date text,
    // name, number, extension, own number) and runs the script; only while "iPhoneExportState"
    // is on.
    static void exportCurrentCallsForiPhone(const QList<QStringList> &currentCalls);

    // The text of "data.js": the latest 50 calls of the location, newest first, written now.
    static QString callsScript(QVCallinglist &store, const QString &profile);
    static QString currentCallsScript(const QList<QStringList> &currentCalls);
    // A JavaScript string literal in double quotes that reads back as the text: quotes,
    // backslashes, line breaks and control characters escaped, "<" as "\u003c".
    static QString javaScriptString(const QString &text);
};

} // namespace quorvel
