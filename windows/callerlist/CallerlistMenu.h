#pragma once

#include <QKeySequence>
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

// Calls back the selected call; shown beside each item that does it.
inline QKeySequence callBackShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Return);
}

} // namespace quorvel
