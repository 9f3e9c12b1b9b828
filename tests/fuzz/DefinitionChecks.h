#pragma once

// Shared by the two targets of the router's definition pages (config.def and jason_boxinfo.xml).
#include "FuzzTarget.h"
#include "QVPreferences.h"
#include "RegexAdditions.h"

namespace quorvel::fuzzing {

// What the page reader promises for `answer`, read with `plainPattern` (the reader's pattern
// without its line anchor): no name or value runs over a line end, and on short answers it finds
// exactly what searching every position for the plain pattern finds.
inline void checkDefinitions(const QString &answer, const ConfigDefinition &definitions, const QString &plainPattern)
{
    for (auto it = definitions.cbegin(); it != definitions.cend(); ++it) {
        check(!it.key().contains(u'\n') && !it.value().contains(u'\n'), "no name or value runs over a line end");
        check(!it.key().contains(u'\r') && !it.value().contains(u'\r'), "no name or value runs over a line end");
    }
    // Searching every position costs the square of a line's length: only short answers.
    if (answer.size() > 256)
        return;
    ConfigDefinition plain;
    for (const QStringList &match : RegexAdditions::arrayOfCaptureComponentsMatchedByRegex(answer, plainPattern)) {
        if (match.size() >= 3)
            plain.insert(match[1], match[2]);
    }
    check(plain == definitions, "the line-anchored reading finds what a search at every position finds");
}

} // namespace quorvel::fuzzing
