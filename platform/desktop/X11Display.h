#pragma once

#include <QtGlobal>

struct xcb_connection_t;
struct xcb_screen_t;

namespace quorvel {

// The program's own connection to the X display named by $DISPLAY, apart from the toolkit's (which
// may be Wayland or none at all). Made on first use; without a display, or when the display
// refuses, there is none. Main thread only.
class X11Display final
{
    Q_DISABLE_COPY_MOVE(X11Display)

public:
    static X11Display &shared();

    // Null when no X display can be reached.
    xcb_connection_t *connection();
    xcb_screen_t *screen();
    // Whether the desktop session is a Wayland one ($XDG_SESSION_TYPE, $WAYLAND_DISPLAY). Key grabs
    // through XWayland would see only the keys typed into X11 windows there.
    static bool isWaylandSession();

private:
    X11Display() = default;
    ~X11Display();

    xcb_connection_t *m_connection = nullptr;
    xcb_screen_t *m_screen = nullptr;
    bool m_tried = false;
};

} // namespace quorvel
