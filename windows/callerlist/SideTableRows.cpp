/*
 * Maps side-table row numbers to store list codes, title keys and icon names; each function stands
 * alone and shares no state.
 */
#include "SideTableRows.h"

#include <array>

namespace quorvel::SideTableRows {

int callStateForRow(int row)
{
    // Rows 0 to 3 are looked up: Incoming gives 1, Outgoing 3, Missed 2 and AllCalls 0.
    static constexpr std::array<int, 4> fixed { 1, 3, 2, 0 };
    if (row >= 0 && row < static_cast<int>(fixed.size()))
        return fixed[static_cast<size_t>(row)];
    // Every other row, negative ones included, gives row + 1; smart-list row 8 gives 9.
    return row + 1;
}

int sortCallStateForRow(int row)
{
    // Row 1 (code 2) gives 3 and row 2 (code 3) gives 2; row 0 gives 1 and row 3 gives 4.
    const int code = row + 1;
    if (code == 2)
        return 3;
    if (code == 3)
        return 2;
    return code;
}

QString titleKeyForRow(int row)
{
    switch (row) {
    case Incoming:
        return QStringLiteral("CallinPhoneList");
    case Outgoing:
        return QStringLiteral("CalloutPhoneList");
    case Missed:
        return QStringLiteral("CallinfailedPhoneList");
    case AllCalls:
        return QStringLiteral("AllCallsPhoneList");
    case CurrentCalls:
        return QStringLiteral("CurrentCallsPhoneList");
    case NewCalls:
        return QStringLiteral("NewCalls");
    case Voicemail:
        return QStringLiteral("Voicemail");
    case Fax:
        return QStringLiteral("Fax");
    // Smart-list rows and out-of-range rows have no fixed key.
    default:
        return QString();
    }
}

QString imageForRow(int row)
{
    switch (row) {
    case Incoming:
        return QStringLiteral("CallinSmall");
    case Outgoing:
        return QStringLiteral("CalloutSmall");
    case Missed:
        return QStringLiteral("CallinfailedSmall");
    case Voicemail:
        return QStringLiteral("voicemail");
    case Fax:
        return QStringLiteral("fax");
    default:
        // Every other row, AllCalls, CurrentCalls and NewCalls included, shares this picture.
        return QStringLiteral("NSFolderSmart");
    }
}

} // namespace quorvel::SideTableRows
