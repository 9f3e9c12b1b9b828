#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace quorvel {

// The stored form of a hot key and its mapping onto X11.
//
// Stored key codes are the positional virtual key codes of the hot-key settings (45 is the key
// that carries N on a US keyboard) and stored modifier masks are the recorder's flags (Command
// 0x100000, Control 0x40000, Option 0x80000, Shift 0x20000). One table maps each code to the X
// keycode of the same key position, the symbol a US layout gives it and the Qt key it produces.
// The modifiers map by Qt's convention: Command is the Ctrl key, Option Alt, Control Super.
namespace HotKeyCodes {

// Modifier flags of a stored mask.
enum ModifierFlag : std::uint32_t {
    ShiftFlag = 0x20000,
    ControlFlag = 0x40000,
    OptionFlag = 0x80000,
    CommandFlag = 0x100000,
};

// The hot-key service's own modifiers, as registered.
enum HotKeyModifier : std::uint32_t {
    CmdKey = 0x100,
    ShiftKey = 0x200,
    OptionKey = 0x800,
    ControlKey = 0x1000,
};

// Translates a stored mask into hot-key modifiers; every other bit is ignored.
std::uint32_t hotKeyModifiersForFlags(std::uint32_t flags);
// The X modifier mask (Shift, Control, Mod1, Mod4) of hot-key modifiers.
std::uint16_t xModifiersForHotKeyModifiers(std::uint32_t modifiers);

// The X keycode of the key position; nullopt for a code outside the table.
std::optional<std::uint8_t> xKeycodeForKeyCode(int keyCode);
// The key code of an X keycode; nullopt for a key outside the table.
std::optional<int> keyCodeForXKeycode(std::uint8_t keycode);
// The symbol of the key on a US layout (an X keysym); 0 for a code outside the table.
std::uint32_t usKeysymForKeyCode(int keyCode);
// The key code of a Qt key (Qt::Key) as typed; keypad keys when keypad is set. Shifted symbols
// ("!" on the 1 key) are not in the table: they depend on the layout.
std::optional<int> keyCodeForQtKey(int qtKey, bool keypad);

// The stored flags of Qt keyboard modifiers (Qt::KeyboardModifiers as an integer).
std::uint32_t flagsForQtModifiers(int qtModifiers);

// The name of a key: the function keys by their fixed names, any other key by the character it
// gives without modifiers in the current keyboard layout, upper-cased; "?" when it gives none.
// Without an X display the US layout stands in.
QString stringForKeyCode(int keyCode);
// The same for a given keysym (the layout's symbol of the key), for callers that read it.
QString nameForKeysym(std::uint32_t keysym);

} // namespace HotKeyCodes

} // namespace quorvel
