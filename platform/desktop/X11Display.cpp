/*
 * Keeps one lazily opened, process-wide xcb connection. connection() makes a single attempt, and
 * later calls return its result, null included, so an absent or refusing display is never retried.
 * screen() goes through connection() and so triggers the same attempt.
 */
#include "X11Display.h"

#include <QLoggingCategory>

#include <xcb/xcb.h>

Q_LOGGING_CATEGORY(lcX11Display, "quorvel.x11")

namespace quorvel {

X11Display &X11Display::shared()
{
    static X11Display display;
    return display;
}

X11Display::~X11Display()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_connection_t *X11Display::connection()
{
    if (m_tried)
        return m_connection;
    m_tried = true;
    // m_tried is already set, so an unset DISPLAY also ends every later attempt.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns a connection object even on failure, and it must still be disconnected.
    if (xcb_connection_has_error(connection)) {
        qCWarning(lcX11Display).noquote() << "cannot connect to the X display" << qEnvironmentVariable("DISPLAY");
        xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Walks the root screens up to the number xcb_connect chose from DISPLAY.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_connection = connection;
    m_screen = screens.data;
    return m_connection;
}

xcb_screen_t *X11Display::screen()
{
    return connection() ? m_screen : nullptr;
}

bool X11Display::isWaylandSession()
{
    // Either variable is enough to count the session as Wayland.
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace quorvel
