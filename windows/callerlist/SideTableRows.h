#pragma once

#include <QString>

namespace quorvel {

// The rows of the caller-list window's side table. The row number is also the value stored
// under "SelCLGrp" and the position in CallsCounterArray.
namespace SideTableRows {

enum Row : int {
    Incoming = 0,
    Outgoing = 1,
    Missed = 2,
    AllCalls = 3,
    CurrentCalls = 4,
    NewCalls = 5,
    Voicemail = 6,
    Fax = 7,
    FirstSmartList = 8,
};

// Rows whose list does not come from a store query.
inline bool showsNoStoreList(int row)
{
    return row == CurrentCalls || row == Voicemail || row == Fax;
}

// The list code a row asks the store for: 0 to 3 through {1, 3, 2, 0}, every other row r as
// r + 1 (4, 6 and 7 give 5, 7 and 8, which never show a store list).
int callStateForRow(int row);
// The list code of a header click: row + 1 with 2 and 3 exchanged, so all calls give 4.
int sortCallStateForRow(int row);

// The key of a fixed row's title; empty for a smart-list row.
QString titleKeyForRow(int row);
// The name of the row's icon picture.
QString imageForRow(int row);

} // namespace SideTableRows

} // namespace quorvel
