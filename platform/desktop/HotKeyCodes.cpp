/*
 * Translates hot keys between stored key position codes, X keycodes, key symbols and Qt key
 * events, and between a KeyCombination and desktop-style text such as "Ctrl+Shift+F5". The kKeys
 * table links a position code to its X keycode, a US-layout symbol and a Qt key. With a display
 * connection, symbols come from the live keymap through xcb_key_symbols; the table's symbol serves
 * only without one. Modifiers flow in one direction: Qt Control becomes CommandFlag, then CmdKey,
 * which is named "Ctrl" and grabs X Control; Alt goes to OptionKey and Mod1, and Meta to
 * ControlKey, "Super" and Mod4.
 */
#include "HotKeyCodes.h"

#include "X11Display.h"

#include <Qt>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

namespace quorvel::HotKeyCodes {

namespace {

// X keycodes are the Linux input codes plus 8, as every current X server on Linux numbers them.
constexpr std::uint8_t x(int inputCode)
{
    // For example, x(1) is keycode 9.
    return static_cast<std::uint8_t>(inputCode + 8);
}

// One key position. The key beside the left Shift of international keyboards has no Qt key of
// its own (its symbol differs by layout): it is recorded only by its position.
struct KeyRow
{
    // The stored position code that storedCombination and xKeycodeForKeyCode look up.
    int keyCode;
    std::uint8_t xKeycode;
    // Used only when there is no display to ask for the live layout.
    std::uint32_t usKeysym;
    // 0 where the key has no Qt key of its own; keysymForQtKey skips such rows.
    int qtKey;
    // Keypad rows share Qt keys with main keys, Key_Period and the digits among them;
    // keysymForQtKey tells them apart by this flag.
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

// clang-format on

const KeyRow *rowForKeyCode(int keyCode)
{
    // Linear search: the first row with the code wins, and an unknown code gives nullptr.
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
    // Column 0 is the plain symbol and column 1 the shifted one, which on keypad keys is the Num
    // Lock digit.
    xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols, keycode, 0);
    const xcb_keysym_t numLocked = xcb_key_symbols_get_keysym(symbols, keycode, 1);
    // The digit replaces the plain symbol only when the plain one has no character, as with a
    // movement; a key whose plain symbol is a character keeps it.
    if (xcb_is_keypad_key(numLocked) && xkb_keysym_to_utf32(keysym) == 0)
        keysym = numLocked;
    // Returns 0 when the symbol table cannot be allocated.
    xcb_key_symbols_free(symbols);
    return keysym;
}

} // namespace

std::uint32_t hotKeyModifiersForFlags(std::uint32_t flags)
{
    std::uint32_t modifiers = 0;
    // Flag bits not named here are dropped.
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
    // CmdKey grabs X Control and ControlKey grabs Mod4, matching the text names "Ctrl" and
    // "Super", so Ctrl+Alt gives Control|Mod1.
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

std::uint32_t usKeysymForKeyCode(int keyCode)
{
    const KeyRow *row = rowForKeyCode(keyCode);
    return row ? row->usKeysym : 0;
}

std::uint32_t flagsForQtModifiers(int qtModifiers)
{
    std::uint32_t flags = 0;
    // Qt's Control goes to CommandFlag and Meta to ControlFlag; through hotKeyModifiersForFlags
    // these become CmdKey and ControlKey.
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

namespace {

// Names of keys without a character, as desktops show them in their shortcut settings.
const struct
{
    std::uint32_t keysym;
    const char *name;
} kNamedKeys[] = {
    { 0xff09, "Tab" }, { 0xfe20, "Tab" }, { 0xff0d, "Return" }, { 0xff1b, "Esc" }, { 0xff08, "Backspace" },
    { 0x0020, "Space" }, { 0xffff, "Del" }, { 0xff63, "Ins" }, { 0xff50, "Home" }, { 0xff57, "End" },
    { 0xff55, "PgUp" }, { 0xff56, "PgDown" }, { 0xff51, "Left" }, { 0xff52, "Up" }, { 0xff53, "Right" },
    { 0xff54, "Down" }, { 0xff61, "Print" }, { 0xff13, "Pause" }, { 0xff67, "Menu" }, { 0xff6a, "Help" },
};

// The first function key; F1 to F35 follow one another.
constexpr std::uint32_t kF1 = 0xffbe;
constexpr std::uint32_t kF35 = 0xffe0;

bool isKeypad(std::uint32_t keysym)
{
    return keysym >= 0xff80 && keysym <= 0xffbd;
}

struct Modifier
{
    std::uint32_t bit;
    const char *name;
};
// In the order the text names them.
const Modifier kModifiers[] = { { CmdKey, "Ctrl" }, { OptionKey, "Alt" }, { ShiftKey, "Shift" }, { ControlKey, "Super" } };

std::optional<std::uint32_t> modifierForName(const QString &name)
{
    for (const Modifier &modifier : kModifiers) {
        // Compared case-insensitively, so "ctrl" and "SHIFT" work; "Control" and "Meta" are
        // accepted as other names for CmdKey and ControlKey.
        if (name.compare(QLatin1String(modifier.name), Qt::CaseInsensitive) == 0)
            return modifier.bit;
    }
    if (name.compare(QLatin1String("Control"), Qt::CaseInsensitive) == 0)
        return CmdKey;
    if (name.compare(QLatin1String("Meta"), Qt::CaseInsensitive) == 0)
        return ControlKey;
    return std::nullopt;
}

// The key symbol of one character; a letter's own symbol is its lower-case one.
std::uint32_t keysymForCharacter(char32_t character)
{
    // When lower-casing yields more than one code point, the character itself is used; "A" maps to
    // the symbol of "a", and a character xkb has no symbol for gives 0.
    const QList<uint> lower = QString::fromUcs4(&character, 1).toLower().toUcs4();
    return xkb_utf32_to_keysym(lower.size() == 1 ? lower.constFirst() : character);
}

} // namespace

QString keyNameForKeysym(std::uint32_t keysym)
{
    // Tries, in order, the named table, then F1 to F35, then a printable character, then the xkb
    // symbol name, and returns empty when xkb has none. Space, DEL and the C1 controls are kept
    // out of the character step.
    if (!keysym)
        return QString();
    for (const auto &key : kNamedKeys) {
        if (key.keysym == keysym)
            return QString::fromLatin1(key.name);
    }
    if (keysym >= kF1 && keysym <= kF35)
        return QStringLiteral("F%1").arg(keysym - kF1 + 1);
    // Keypad keys keep their own names, so that KP_7 is not taken for the 7 above the letters.
    if (!isKeypad(keysym)) {
        const char32_t character = xkb_keysym_to_utf32(keysym);
        if (character > 0x20 && character != 0x7f && !(character >= 0x80 && character < 0xa0)) {
            // A letter upper-cased, unless that makes two of it ("ß" stays, not "SS").
            const QString text = QString::fromUcs4(&character, 1);
            const QString upper = text.toUpper();
            return upper.size() == text.size() ? upper : text;
        }
    }
    char name[64];
    if (xkb_keysym_get_name(keysym, name, sizeof name) > 0)
        return QString::fromLatin1(name);
    return QString();
}

std::uint32_t keysymForKeyName(const QString &name)
{
    if (name.isEmpty())
        return 0;
    // Matched case-insensitively in table order, so "tab" maps to the first of the two Tab
    // entries.
    for (const auto &key : kNamedKeys) {
        if (name.compare(QLatin1String(key.name), Qt::CaseInsensitive) == 0)
            return key.keysym;
    }
    // A single character stands for its own key, lower-cased so "A" and "a" agree; longer names
    // such as "F5" or "KP_7" go to xkb, exactly first and then ignoring case.
    const QList<uint> characters = name.toUcs4();
    if (characters.size() == 1) {
        if (const std::uint32_t keysym = keysymForCharacter(characters.constFirst()))
            return keysym;
    }
    const QByteArray latin = name.toLatin1();
    xkb_keysym_t keysym = xkb_keysym_from_name(latin.constData(), XKB_KEYSYM_NO_FLAGS);
    if (!keysym)
        keysym = xkb_keysym_from_name(latin.constData(), XKB_KEYSYM_CASE_INSENSITIVE);
    return keysym;
}

QString textForCombination(const KeyCombination &combination)
{
    // A key without a name gives empty text, whatever the modifiers.
    const QString key = keyNameForKeysym(combination.keysym);
    if (key.isEmpty())
        return QString();
    QString text;
    // Modifiers always come out in kModifiers order: CmdKey and ShiftKey on F5 give
    // "Ctrl+Shift+F5" in whatever order they were set.
    for (const Modifier &modifier : kModifiers) {
        if (combination.modifiers & modifier.bit)
            text += QLatin1String(modifier.name) + QLatin1Char('+');
    }
    return text + key;
}

std::optional<KeyCombination> combinationForText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The key itself may be the plus key: "Ctrl++".
    QString keyName;
    QString modifiers;
    // "Ctrl++" splits into the modifiers "Ctrl" and the key "+"; a lone "+" is the plus key with
    // no modifiers.
    if (trimmed == QLatin1String("+") || trimmed.endsWith(QLatin1String("++"))) {
        keyName = QStringLiteral("+");
        modifiers = trimmed.chopped(trimmed.size() > 1 ? 2 : 1);
    } else {
        // Otherwise the last plus separates the key: "ctrl + alt + Del" gives the key "Del" and
        // the modifiers "ctrl + alt ". With no plus, or one only at the start, the rest is the key
        // and there are no modifiers.
        const qsizetype plus = trimmed.lastIndexOf(QLatin1Char('+'));
        keyName = trimmed.mid(plus + 1);
        modifiers = plus > 0 ? trimmed.left(plus) : QString();
    }
    KeyCombination combination;
    combination.keysym = keysymForKeyName(keyName.trimmed());
    if (!combination.keysym)
        return std::nullopt;
    if (!modifiers.isEmpty()) {
        // Each part must be a known modifier, so an empty part as in "Ctrl++a", or an unknown
        // name, fails the whole text.
        for (const QString &name : modifiers.split(QLatin1Char('+'))) {
            const auto bit = modifierForName(name.trimmed());
            if (!bit)
                return std::nullopt;
            combination.modifiers |= *bit;
        }
    }
    return combination;
}

std::uint32_t keysymForXKeycode(std::uint8_t keycode)
{
    // The live keymap wins when there is a display; without one the table's US symbol is returned,
    // or 0 for a keycode not in the table.
    if (xcb_connection_t *connection = X11Display::shared().connection())
        return layoutKeysym(connection, keycode);
    for (const KeyRow &row : kKeys) {
        if (row.xKeycode == keycode)
            return row.usKeysym;
    }
    return 0;
}

std::optional<std::uint8_t> xKeycodeForKeysym(std::uint32_t keysym)
{
    xcb_connection_t *connection = X11Display::shared().connection();
    if (!connection || !keysym)
        return std::nullopt;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    if (!symbols)
        return std::nullopt;
    // When several keys carry the symbol, the first keycode listed is taken; the list comes from
    // xcb and is freed on both paths.
    xcb_keycode_t *keycodes = xcb_key_symbols_get_keycode(symbols, keysym);
    // A letter is stored by its lower-case symbol; a keymap may list the upper-case one only.
    if (!keycodes || !*keycodes) {
        std::free(keycodes);
        const xkb_keysym_t upper = xkb_keysym_to_upper(keysym);
        keycodes = upper != keysym ? xcb_key_symbols_get_keycode(symbols, upper) : nullptr;
    }
    std::optional<std::uint8_t> found;
    if (keycodes && *keycodes)
        found = keycodes[0];
    std::free(keycodes);
    xcb_key_symbols_free(symbols);
    return found;
}

std::uint32_t keysymForQtKey(int qtKey, const QString &text, bool keypad)
{
    // Shift+Tab arrives as Backtab; the key is still Tab.
    if (qtKey == Qt::Key_Backtab)
        qtKey = Qt::Key_Tab;
    for (const KeyRow &row : kKeys) {
        // Rows without a Qt key never match, and the keypad flag must agree, so the keypad period
        // and the main period give different symbols.
        if (row.qtKey && row.qtKey == qtKey && row.keypad == keypad)
            return row.usKeysym;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return kF1 + static_cast<std::uint32_t>(qtKey - Qt::Key_F1);
    // A character key of another layout: Qt names it by its upper-case code point.
    if (qtKey > 0x20 && qtKey < 0x110000) {
        if (const std::uint32_t keysym = keysymForCharacter(static_cast<char32_t>(qtKey)))
            return keysym;
    }
    const QList<uint> typed = text.toUcs4();
    // The last resort is the typed text, when it is one character above space; otherwise 0.
    return typed.size() == 1 && typed.constFirst() > 0x20 ? keysymForCharacter(typed.constFirst()) : 0;
}

std::uint32_t modifiersForQtModifiers(int qtModifiers)
{
    return hotKeyModifiersForFlags(flagsForQtModifiers(qtModifiers));
}

HotKeyRefusal refusalForCombination(const KeyCombination &combination)
{
    // These keys are refused whatever the modifiers.
    switch (combination.keysym) {
    case 0xff09: // Tab
    case 0xfe20: // ISO_Left_Tab, Shift+Tab
    case 0xff0d: // Return
    case 0xff8d: // KP_Enter
    case 0xff1b: // Escape
        return HotKeyRefusal::WindowKey;
    default:
        break;
    }
    // Shift alone does not count, while F1 to F35 are usable bare: Shift+F5 is Usable, Shift+A
    // NeedsModifier, Ctrl+A Usable.
    if (combination.modifiers & (CmdKey | OptionKey | ControlKey))
        return HotKeyRefusal::Usable;
    return combination.keysym >= kF1 && combination.keysym <= kF35 ? HotKeyRefusal::Usable : HotKeyRefusal::NeedsModifier;
}

std::optional<KeyCombination> storedCombination(const QVariant &code, const QVariant &flags)
{
    if (!code.isValid() || code.isNull())
        return std::nullopt;
    // Strings are the text form; anything else is read as an old position code, mapped through the
    // table and then the live keymap.
    if (code.typeId() == QMetaType::QString)
        return combinationForText(code.toString());
    bool isNumber = false;
    const int keyCode = code.toInt(&isNumber);
    const std::optional<std::uint8_t> keycode = isNumber ? xKeycodeForKeyCode(keyCode) : std::nullopt;
    if (!keycode)
        return std::nullopt;
    KeyCombination combination;
    combination.keysym = keysymForXKeycode(*keycode);
    if (!combination.keysym)
        return std::nullopt;
    bool hasFlags = false;
    const qint64 mask = flags.isValid() ? flags.toLongLong(&hasFlags) : 0;
    // Missing or non-numeric flags default to CmdKey and OptionKey, "Ctrl+Alt" as text; flags that
    // are present, even 0, are used as given.
    combination.modifiers = hasFlags ? hotKeyModifiersForFlags(static_cast<std::uint32_t>(mask)) : (CmdKey | OptionKey);
    return combination;
}

} // namespace quorvel::HotKeyCodes
