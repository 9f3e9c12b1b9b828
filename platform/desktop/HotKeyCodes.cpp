#include "HotKeyCodes.h"

#include "X11Display.h"

#include <Qt>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace quorvel::HotKeyCodes {

namespace {

// X keycodes are the Linux input codes plus 8, as every current X server on Linux numbers them.
constexpr std::uint8_t x(int inputCode)
{
    return static_cast<std::uint8_t>(inputCode + 8);
}

// One key position. The key beside the left Shift of international keyboards has no Qt key of
// its own (its symbol differs by layout): it is recorded only by its position.
struct KeyRow
{
    int keyCode;
    std::uint8_t xKeycode;
    std::uint32_t usKeysym;
    int qtKey;
    bool keypad = false;
};

// clang-format off
const KeyRow kKeys[] = {
    { 0x00, x(30), 'a', Qt::Key_A }, { 0x01, x(31), 's', Qt::Key_S }, { 0x02, x(32), 'd', Qt::Key_D },
    { 0x03, x(33), 'f', Qt::Key_F }, { 0x04, x(35), 'h', Qt::Key_H }, { 0x05, x(34), 'g', Qt::Key_G },
    { 0x06, x(44), 'z', Qt::Key_Z }, { 0x07, x(45), 'x', Qt::Key_X }, { 0x08, x(46), 'c', Qt::Key_C },
    { 0x09, x(47), 'v', Qt::Key_V }, { 0x0A, x(86), '<', 0 }, { 0x0B, x(48), 'b', Qt::Key_B },
    { 0x0C, x(16), 'q', Qt::Key_Q }, { 0x0D, x(17), 'w', Qt::Key_W }, { 0x0E, x(18), 'e', Qt::Key_E },
    { 0x0F, x(19), 'r', Qt::Key_R }, { 0x10, x(21), 'y', Qt::Key_Y }, { 0x11, x(20), 't', Qt::Key_T },
    { 0x12, x(2), '1', Qt::Key_1 }, { 0x13, x(3), '2', Qt::Key_2 }, { 0x14, x(4), '3', Qt::Key_3 },
    { 0x15, x(5), '4', Qt::Key_4 }, { 0x16, x(7), '6', Qt::Key_6 }, { 0x17, x(6), '5', Qt::Key_5 },
    { 0x18, x(13), '=', Qt::Key_Equal }, { 0x19, x(10), '9', Qt::Key_9 }, { 0x1A, x(8), '7', Qt::Key_7 },
    { 0x1B, x(12), '-', Qt::Key_Minus }, { 0x1C, x(9), '8', Qt::Key_8 }, { 0x1D, x(11), '0', Qt::Key_0 },
    { 0x1E, x(27), ']', Qt::Key_BracketRight }, { 0x1F, x(24), 'o', Qt::Key_O }, { 0x20, x(22), 'u', Qt::Key_U },
    { 0x21, x(26), '[', Qt::Key_BracketLeft }, { 0x22, x(23), 'i', Qt::Key_I }, { 0x23, x(25), 'p', Qt::Key_P },
    { 0x24, x(28), 0xff0d, Qt::Key_Return }, { 0x25, x(38), 'l', Qt::Key_L }, { 0x26, x(36), 'j', Qt::Key_J },
    { 0x27, x(40), '\'', Qt::Key_Apostrophe }, { 0x28, x(37), 'k', Qt::Key_K }, { 0x29, x(39), ';', Qt::Key_Semicolon },
    { 0x2A, x(43), '\\', Qt::Key_Backslash }, { 0x2B, x(51), ',', Qt::Key_Comma }, { 0x2C, x(53), '/', Qt::Key_Slash },
    { 0x2D, x(49), 'n', Qt::Key_N }, { 0x2E, x(50), 'm', Qt::Key_M }, { 0x2F, x(52), '.', Qt::Key_Period },
    { 0x30, x(15), 0xff09, Qt::Key_Tab }, { 0x31, x(57), ' ', Qt::Key_Space }, { 0x32, x(41), '`', Qt::Key_QuoteLeft },
    { 0x33, x(14), 0xff08, Qt::Key_Backspace }, { 0x35, x(1), 0xff1b, Qt::Key_Escape },
    { 0x41, x(83), 0xffae, Qt::Key_Period, true }, { 0x43, x(55), 0xffaa, Qt::Key_Asterisk, true },
    { 0x45, x(78), 0xffab, Qt::Key_Plus, true }, { 0x4B, x(98), 0xffaf, Qt::Key_Slash, true },
    { 0x4C, x(96), 0xff8d, Qt::Key_Enter, true }, { 0x4E, x(74), 0xffad, Qt::Key_Minus, true },
    { 0x51, x(117), 0xffbd, Qt::Key_Equal, true },
    { 0x52, x(82), 0xffb0, Qt::Key_0, true }, { 0x53, x(79), 0xffb1, Qt::Key_1, true },
    { 0x54, x(80), 0xffb2, Qt::Key_2, true }, { 0x55, x(81), 0xffb3, Qt::Key_3, true },
    { 0x56, x(75), 0xffb4, Qt::Key_4, true }, { 0x57, x(76), 0xffb5, Qt::Key_5, true },
    { 0x58, x(77), 0xffb6, Qt::Key_6, true }, { 0x59, x(71), 0xffb7, Qt::Key_7, true },
    { 0x5B, x(72), 0xffb8, Qt::Key_8, true }, { 0x5C, x(73), 0xffb9, Qt::Key_9, true },
    { 0x60, x(63), 0xffc2, Qt::Key_F5 }, { 0x61, x(64), 0xffc3, Qt::Key_F6 }, { 0x62, x(65), 0xffc4, Qt::Key_F7 },
    { 0x63, x(61), 0xffc0, Qt::Key_F3 }, { 0x64, x(66), 0xffc5, Qt::Key_F8 }, { 0x65, x(67), 0xffc6, Qt::Key_F9 },
    { 0x67, x(87), 0xffc8, Qt::Key_F11 }, { 0x69, x(183), 0xffca, Qt::Key_F13 }, { 0x6A, x(186), 0xffcd, Qt::Key_F16 },
    { 0x6B, x(184), 0xffcb, Qt::Key_F14 }, { 0x6D, x(68), 0xffc7, Qt::Key_F10 }, { 0x6F, x(88), 0xffc9, Qt::Key_F12 },
    { 0x71, x(185), 0xffcc, Qt::Key_F15 }, { 0x72, x(138), 0xff6a, Qt::Key_Help }, { 0x73, x(102), 0xff50, Qt::Key_Home },
    { 0x74, x(104), 0xff55, Qt::Key_PageUp }, { 0x75, x(111), 0xffff, Qt::Key_Delete }, { 0x76, x(62), 0xffc1, Qt::Key_F4 },
    { 0x77, x(107), 0xff57, Qt::Key_End }, { 0x78, x(60), 0xffbf, Qt::Key_F2 }, { 0x79, x(109), 0xff56, Qt::Key_PageDown },
    { 0x7A, x(59), 0xffbe, Qt::Key_F1 }, { 0x7B, x(105), 0xff51, Qt::Key_Left }, { 0x7C, x(106), 0xff53, Qt::Key_Right },
    { 0x7D, x(108), 0xff54, Qt::Key_Down }, { 0x7E, x(103), 0xff52, Qt::Key_Up },
};

// The function keys keep fixed names whatever the layout.
const struct { int keyCode; const char *name; } kFunctionKeys[] = {
    { 122, "F1" }, { 120, "F2" }, { 99, "F3" }, { 118, "F4" }, { 96, "F5" },
    { 97, "F6" }, { 98, "F7" }, { 100, "F8" }, { 101, "F9" }, { 109, "F10" },
    { 103, "F11" }, { 111, "F12" }, { 105, "F13" }, { 107, "F14" }, { 113, "F15" },
};
// clang-format on

const KeyRow *rowForKeyCode(int keyCode)
{
    for (const KeyRow &row : kKeys) {
        if (row.keyCode == keyCode)
            return &row;
    }
    return nullptr;
}

// The symbol the key gives without modifiers in the first group of the current keymap. A keypad
// key gives its digit, as with Num Lock on, rather than a movement.
std::uint32_t layoutKeysym(xcb_connection_t *connection, std::uint8_t keycode)
{
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    if (!symbols)
        return 0;
    xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols, keycode, 0);
    const xcb_keysym_t numLocked = xcb_key_symbols_get_keysym(symbols, keycode, 1);
    if (xcb_is_keypad_key(numLocked) && xkb_keysym_to_utf32(keysym) == 0)
        keysym = numLocked;
    xcb_key_symbols_free(symbols);
    return keysym;
}

} // namespace

std::uint32_t hotKeyModifiersForFlags(std::uint32_t flags)
{
    std::uint32_t modifiers = 0;
    if (flags & CommandFlag)
        modifiers |= CmdKey;
    if (flags & ShiftFlag)
        modifiers |= ShiftKey;
    if (flags & OptionFlag)
        modifiers |= OptionKey;
    if (flags & ControlFlag)
        modifiers |= ControlKey;
    return modifiers;
}

std::uint16_t xModifiersForHotKeyModifiers(std::uint32_t modifiers)
{
    std::uint16_t mask = 0;
    if (modifiers & CmdKey)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & OptionKey)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & ControlKey)
        mask |= XCB_MOD_MASK_4;
    if (modifiers & ShiftKey)
        mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}

std::optional<std::uint8_t> xKeycodeForKeyCode(int keyCode)
{
    if (const KeyRow *row = rowForKeyCode(keyCode))
        return row->xKeycode;
    return std::nullopt;
}

std::optional<int> keyCodeForXKeycode(std::uint8_t keycode)
{
    for (const KeyRow &row : kKeys) {
        if (row.xKeycode == keycode)
            return row.keyCode;
    }
    return std::nullopt;
}

std::uint32_t usKeysymForKeyCode(int keyCode)
{
    const KeyRow *row = rowForKeyCode(keyCode);
    return row ? row->usKeysym : 0;
}

std::optional<int> keyCodeForQtKey(int qtKey, bool keypad)
{
    // Shift+Tab arrives as Backtab; the key is still Tab.
    if (qtKey == Qt::Key_Backtab)
        qtKey = Qt::Key_Tab;
    for (const KeyRow &row : kKeys) {
        if (row.qtKey == qtKey && row.keypad == keypad)
            return row.keyCode;
    }
    return std::nullopt;
}

std::uint32_t flagsForQtModifiers(int qtModifiers)
{
    std::uint32_t flags = 0;
    if (qtModifiers & Qt::ControlModifier)
        flags |= CommandFlag;
    if (qtModifiers & Qt::AltModifier)
        flags |= OptionFlag;
    if (qtModifiers & Qt::MetaModifier)
        flags |= ControlFlag;
    if (qtModifiers & Qt::ShiftModifier)
        flags |= ShiftFlag;
    return flags;
}

QString nameForKeysym(std::uint32_t keysym)
{
    const char32_t character = keysym ? xkb_keysym_to_utf32(keysym) : 0;
    // Control characters (Return, Tab, Escape, ...) are no text to show.
    if (character < 0x20 || character == 0x7f || (character >= 0x80 && character < 0xa0))
        return QStringLiteral("?");
    return QString::fromUcs4(&character, 1).toUpper();
}

QString stringForKeyCode(int keyCode)
{
    for (const auto &key : kFunctionKeys) {
        if (key.keyCode == keyCode)
            return QString::fromLatin1(key.name);
    }
    const KeyRow *row = rowForKeyCode(keyCode);
    if (!row)
        return QStringLiteral("?");
    std::uint32_t keysym = 0;
    if (xcb_connection_t *connection = X11Display::shared().connection())
        keysym = layoutKeysym(connection, row->xKeycode);
    else
        keysym = row->usKeysym;
    return nameForKeysym(keysym);
}

} // namespace quorvel::HotKeyCodes
