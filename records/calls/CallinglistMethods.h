#pragma once

#include "CallinglistTypes.h"

#include <QString>
#include <QStringList>

namespace quorvel {

// The shared utility operations that work on the caller-list store for the current location.
// They sit beside the store because the utility class itself lives in a lower layer.
class CallinglistMethods
{
public:
    // The list query of the current location in the saved sort order, into the shared store's
    // csvList() and currentListCounter().
    static void getCallerlistWithCallState(int callState, const QString &searchString, int limit);

    // The saved order of the call table (user default "NSTableView Sort Ordering CallinglistTable",
    // [column identifier, ascending]) as an SQL sort; by date, newest first, when none is saved.
    static SortDescriptor getSortDescriptorForCallinglist();
    // The same saved order for the voicemail list.
    static SortDescriptor getSortDescriptorForVoicemail();

    static void unsetlastSavedDateForNewCalls();
    // The current location's smart list at a position (an invalid row when there is none).
    static SmartListRow getSmartListForRow(int row);
    static QStringList getAllSmartListNames();

    static inline const QString sortOrderingKey = QStringLiteral("NSTableView Sort Ordering CallinglistTable");
};

} // namespace quorvel
