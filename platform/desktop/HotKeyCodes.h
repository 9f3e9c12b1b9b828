#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace quorvel {

// Hot keys as the desktop names them, and their mapping onto X11.
//
// A hot key is stored as its text, "Ctrl+Alt+N", "Super+Tab", "Ctrl+Shift+1", "Alt+Ö": the
// modifiers Ctrl, Alt, Shift and Super in that order, then the name of the key, which is the
// symbol the active keyboard layout puts on the key without modifiers (a letter upper-cased) or,
// for keys without a character, the desktop's name ("Tab", "Return", "Esc", "Backspace",
// "Space", "F5", "Left", "KP_7").
//
// The older stored form is still read: positional virtual key codes (45 is the key that carries
// N on a US keyboard) with a modifier mask of the recorder's flags (Command 0x100000, Control
// 0x40000, Option 0x80000, Shift 0x20000). One table maps each code to the X keycode of the same
// key position. The modifiers map by Qt's convention: Command is the Ctrl key, Option Alt,
// Control Super.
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

// A key with its modifiers (the hot-key service's modifiers above).
struct KeyCombination
{
    std::uint32_t keysym = 0;
    std::uint32_t modifiers = 0;
    bool operator==(const KeyCombination &) const = default;
};

// "Ctrl+Alt+N"; "" without a key.
QString textForCombination(const KeyCombination &combination);
// Reads such a text (names in any letter case, "Meta" for Super, "Control" for Ctrl); nullopt
// for a text that names no key or an unknown modifier.
std::optional<KeyCombination> combinationForText(const QString &text);
// The name of a key symbol as the text above shows it; "" for no symbol.
QString keyNameForKeysym(std::uint32_t keysym);
// The key symbol of such a name; 0 when it names none.
std::uint32_t keysymForKeyName(const QString &name);

// The symbol the active layout gives an X key without modifiers (keypad keys: their digit, as
// with Num Lock on); without an X display the US layout stands in for the keys of the table.
std::uint32_t keysymForXKeycode(std::uint8_t keycode);
// The X keycode that carries the symbol in the active layout; nullopt when no key does.
std::optional<std::uint8_t> xKeycodeForKeysym(std::uint32_t keysym);
// The symbol of a Qt key as typed, for key events that do not carry their X key (text: what
// the key typed); 0 when none fits.
std::uint32_t keysymForQtKey(int qtKey, const QString &text, bool keypad);
// The hot-key modifiers of Qt keyboard modifiers (Qt::KeyboardModifiers as an integer).
std::uint32_t modifiersForQtModifiers(int qtModifiers);

// Why a combination cannot be taken from the whole desktop, or Usable. Tab, Return, Enter and Esc
// belong to every window (focus, default button, cancel) and to the desktop's own switchers, with
// any modifier; any other key needs Ctrl, Alt or Super, except the function keys F1 to F35, which
// may stand alone or with Shift. A key with Shift alone is typed text.
enum class HotKeyRefusal { Usable, WindowKey, NeedsModifier };
HotKeyRefusal refusalForCombination(const KeyCombination &combination);

// A stored hot key: the text form, or the older key code with its modifier mask (Ctrl+Alt when
// the mask is absent). nullopt when nothing usable is stored.
std::optional<KeyCombination> storedCombination(const QVariant &code, const QVariant &flags);

} // namespace HotKeyCodes

} // namespace quorvel
