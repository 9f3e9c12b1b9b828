#pragma once

#include <QRect>

class QScreen;
class QWidget;

namespace quorvel {

// Keeps windows on the usable part of their screen (without panels and docks).
namespace WindowPlacement {

// frame moved vertically into available: a frame reaching above the top is moved down so its
// top edge is the top, else one reaching below the bottom is moved up so its bottom edge is the
// bottom; any other frame is returned unchanged.
QRect frameInUserSpace(const QRect &frame, const QRect &available);

// The window's screen, else the first screen, else none.
QScreen *screenForWindow(const QWidget *window);

// Moves the window (with its frame) vertically back into its screen's available area.
void resetToUserSpaceForWindow(QWidget *window);

} // namespace WindowPlacement
} // namespace quorvel
