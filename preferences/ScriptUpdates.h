#pragma once

#include "ScriptActions.h"

#include <QList>
#include <QString>

#include <functional>

namespace quorvel {

// One script the program offers to install or update: its name, the installed version ("-" when
// it is not installed), the shipped version and the shipped list's entry.
struct ScriptUpdateEntry
{
    QString name;
    QString installedVersion;
    QString newVersion;
    ScriptAction entry;

    bool operator==(const ScriptUpdateEntry &) const = default;
};

// Keeping the user's call-event scripts in step with the ones the program ships.
namespace ScriptUpdates {

using Offer = std::function<void(const QList<ScriptUpdateEntry> &)>;

// Run once at every start with the program's version. Installs the shipped script folder when the
// user has none; once per program version compares the two script lists, gives the installed
// entries the shipped descriptions, and hands the scripts that are new or of another version to
// offer (not called when there are none). Returns the offered rows.
QList<ScriptUpdateEntry> checkScriptsForUpdate(const QString &bundleVersion, const Offer &offer = {});

// Copies the shipped script of that name over the user's one (through a temporary file renamed
// over it, mode 0755). False, with nothing changed, when the name is refused or the copy failed.
bool installShippedScript(const QString &name);

} // namespace ScriptUpdates

} // namespace quorvel
