#pragma once

namespace quorvel {

// The two global hot keys: the dial window (id 1) and the caller list (id 2), registered from the
// user defaults "hotkeyCodeNewCall"/"modifierFlagsNewCall" and "hotkeyCodeList"/
// "modifierFlagsList".
namespace HotKeys {

// (Re)registers both keys from the defaults; a key whose code is not stored stays unregistered.
// Keys without stored modifiers get Command + Option (Ctrl+Alt).
void registerHotKey();
// The same at start: a key never recorded takes what the General pane shows for it (Ctrl+Alt+N,
// Ctrl+Alt+L), so the keys work before anyone visits the pane.
void registerHotKeyAtStart();
// A hot key was pressed: id 1 shows the dial window, id 2 opens the caller list.
void hotKeyEventHandler(int id);
// Fills the shell registry's entry; clear() empties it and gives the keys back.
void install();
void clear();

} // namespace HotKeys

} // namespace quorvel
