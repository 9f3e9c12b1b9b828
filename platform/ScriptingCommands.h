#pragma once

#include "Result.h"

#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace quorvel {

// What the running Quorvel does for the commands scripts send it on the session bus. The
// application provides it; the bus service only passes the calls on.
class ScriptingCommands
{
public:
    virtual ~ScriptingCommands() = default;

    // One command by its four-character code, with its arguments ("direct" the main one).
    // Answers the result as a value the bus can carry, or nothing.
    virtual std::optional<QVariant> perform(const QString &code, const QVariantMap &arguments) = 0;
    // Dials the selected text; fails with the text to show when there is none.
    virtual Result<void> dialSelection() = 0;
};

} // namespace quorvel
