#pragma once

#include <QList>
#include <QString>

namespace quorvel {

// What a context-menu item of the caller-list window does.
enum class CallerlistAction {
    None,
    CallNumber,
    ShowAllCallsOfNumber,
    ReverseSearch,
    NewMemo,
    ShowMemo,
    CopyNumber,
    CopyCallDetails,
    DeleteContactForNumber,
    EditSmartList,
    DeleteSmartList,
};

// One item of a context menu: its title key and action, or a separator.
struct CallerlistMenuItem
{
    QString key;
    CallerlistAction action = CallerlistAction::None;
    bool enabled = false;

    bool isSeparator() const { return action == CallerlistAction::None; }
    bool operator==(const CallerlistMenuItem &) const = default;
};

using CallerlistMenuItems = QList<CallerlistMenuItem>;

} // namespace quorvel
