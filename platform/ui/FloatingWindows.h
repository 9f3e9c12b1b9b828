#pragma once

class QWidget;

namespace quorvel::FloatingWindows {

// Whether one of the program's shown windows asked to stay on top of the others (the call
// monitor does, by the user's choice).
bool anyShown(const QWidget *except = nullptr);
// The first such window, nullptr when none is shown.
QWidget *shown(const QWidget *except = nullptr);

// A box about to open is kept on top as well while such a window is shown: a window manager
// puts a window that stays on top above every ordinary one, the program's own message boxes
// included, so the box would open hidden under it.
void keepAbove(QWidget *box);

// A short-lived window about to open (the dial window) stays on top too while such a window is
// shown, and is an ordinary window again otherwise.
void openOver(QWidget *window);

} // namespace quorvel::FloatingWindows
