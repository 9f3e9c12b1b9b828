#pragma once

class QWidget;

namespace quorvel {

// What every window of the program owes a keyboard and a screen-reader user, kept in one place
// for all windows, dialogs and message boxes alike:
// - Tab always leaves a control: lists and tables never keep it for their cells, a read-only text
//   view passes it on, and Ctrl+Tab (Ctrl+Shift+Tab) leaves a text editor that takes Tab itself.
// - Ctrl+Return presses the window's default button from anywhere, a multi-line field included.
// - Shift+F10 opens the context menu of the focused control, as the Menu key does; F10 opens the
//   menu bar of a window that has one.
// - A top-level window reads as a window (frame), not as an anonymous filler; a button that shows
//   only a picture is named by its tool tip; a tool tip in markup is described as plain text.
namespace DesktopAccess {

// Installs the rules for the whole application; once is enough, more calls do nothing. Every
// window calls it in its constructor, so that a window made alone (in a test) follows them too.
void install();

// Gives the focus to the next (or previous) control of the window's Tab chain after widget, as Tab
// would from a control that does not keep it.
void moveFocus(QWidget *widget, bool next);

// Opens the context menu of widget as the Menu key does: at its cursor, its current item or its
// middle.
void openContextMenu(QWidget *widget);

} // namespace DesktopAccess
} // namespace quorvel
