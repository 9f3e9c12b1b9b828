#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>

class QScreen;
class QWidget;

namespace quorvel {

// Keeps windows on the usable part of their screen (without panels and docks).
namespace WindowPlacement {

// Whether the window system lets the program place its windows, keep one above the others and
// fade them in. Wayland leaves all three to the compositor: a position set is ignored, a window
// kept on top is not, and each opacity set is refused with a warning.
bool programPlacesWindows();
// Sets the window's opacity where the window system supports it; false where it does not.
bool setOpacity(QWidget *window, qreal opacity);

// frame moved vertically into available: a frame reaching above the top is moved down so its
// top edge is the top, else one reaching below the bottom is moved up so its bottom edge is the
// bottom; any other frame is returned unchanged.
QRect frameInUserSpace(const QRect &frame, const QRect &available);

// The window's screen, else the first screen, else none.
QScreen *screenForWindow(const QWidget *window);

// Moves the window (with its frame) vertically back into its screen's available area.
void resetToUserSpaceForWindow(QWidget *window);

// Ends a request to show a window that its open made visible: no longer minimised (a minimised
// window stays "visible" to Qt, so show() alone leaves it where it is, and without a taskbar
// nobody can bring it back), inside its screen's available area, raised, and with activate the
// active window. A hidden window is left alone.
void bringUp(QWidget *window, bool activate = true);

// frame made to fit available: no larger than available (never below minimum, the frame's own
// part of it included), then moved inside it, left and top edges winning where it still does not fit.
QRect fitFrame(const QRect &frame, const QRect &available, const QSize &minimum = QSize());

// frame moved down and right by step for as long as its top left corner lies within step of the
// top left corner of one of others (the windows would hide each other's title bars); a frame that
// would leave available, and cannot shrink, starts again at available's top left corner.
// Where a moved frame would leave available it gives up its lower right part, down to minimum.
QRect cascadeFrame(const QRect &frame, const QList<QRect> &others, const QRect &available,
                   const QSize &minimum = QSize(), int step = 28);

// The frame a window is shown in, title bar and borders included: on a first opening without a
// saved place centred on available (when centre) and moved away from the title bars of others;
// a saved or given frame as it is. Either way shrunk to fit available (down to minimum, which is
// itself never more than available) and moved inside it, so the title bar is on the screen.
QRect shownFrame(QRect frame, bool firstOpening, bool centre, const QRect &available, const QSize &minimum,
                 const QList<QRect> &others = {});

// The frames of the other visible windows of the program, the ones a new window should not cover.
QList<QRect> otherWindowFrames(const QWidget *window);

// Places window with its frame inside its screen's available area every time it is shown, away
// from the program's other windows the first time, and keeps its size and place (only its place
// with PositionOnly) in the user defaults under "windowGeometry <name>", so they last from one run
// to the next. Where the compositor places windows (Wayland) only the size is kept and nothing is
// moved; a PositionOnly window then keeps nothing and comes back at its own size, not at one the
// compositor gave it (a tiling one makes windows as large as their tile).
enum class Kept { SizeAndPosition, PositionOnly };
void keepGeometry(QWidget *window, const QString &name, Kept kept = Kept::SizeAndPosition);

// The defaults key under which keepGeometry keeps name's geometry.
QString geometryKey(const QString &name);

// The window manager's frame around windows as last seen on a shown window; used while a new
// window's own frame is not known yet.
QMargins expectedFrameMargins();

} // namespace WindowPlacement
} // namespace quorvel
