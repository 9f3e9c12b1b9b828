#pragma once

// Types on the test's X display through the XTEST extension, as a person at the keyboard would:
// the keys reach the server's grabs like real ones. Keycodes are the server's (input codes + 8).
#include <QtGlobal>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <initializer_list>

namespace quorvel::testing {

class XTestKeyboard
{
public:
    // Modifier and lock keys of the default keymap.
    static constexpr xcb_keycode_t kControl = 37;
    static constexpr xcb_keycode_t kAlt = 64;
    static constexpr xcb_keycode_t kShift = 50;
    static constexpr xcb_keycode_t kSuper = 133;
    static constexpr xcb_keycode_t kCapsLock = 66;

    XTestKeyboard()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (!xcb_connection_has_error(m_connection))
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~XTestKeyboard() { xcb_disconnect(m_connection); }
    Q_DISABLE_COPY_MOVE(XTestKeyboard)

    bool isConnected() const { return !xcb_connection_has_error(m_connection); }
    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    void press(xcb_keycode_t key) { send(XCB_KEY_PRESS, key); }
    void release(xcb_keycode_t key) { send(XCB_KEY_RELEASE, key); }
    // Holds the modifiers, presses and releases the key, lets the modifiers go.
    void type(std::initializer_list<xcb_keycode_t> modifiers, xcb_keycode_t key)
    {
        for (xcb_keycode_t modifier : modifiers)
            press(modifier);
        press(key);
        release(key);
        for (xcb_keycode_t modifier : modifiers)
            release(modifier);
        sync();
    }
    // Waits until the server has handled everything sent so far.
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

private:
    void send(std::uint8_t type, xcb_keycode_t key)
    {
        xcb_test_fake_input(m_connection, type, key, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        xcb_flush(m_connection);
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
};

} // namespace quorvel::testing
