#pragma once

#include <QString>

namespace quorvel::OutsideText {

// Text that came from outside (names and numbers from the router, the call-monitor feed, the
// address book, a reverse search, memos) as it is shown: without the characters that change the
// direction of what follows them (embeddings, overrides, isolates and direction marks). One such
// character in a number would show "0301234" as "0304321"; the stored text keeps them. Control
// characters (NUL, escape, ...) go too, line breaks and tabs stay: a NUL ends the text for every
// receiver that reads C strings (a notification server cut the rest of its message there).
QString shown(const QString &text);

// Whether the character is one of those directional controls.
bool isDirectionControl(QChar c);

} // namespace quorvel::OutsideText
