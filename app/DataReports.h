#pragma once

#include <QString>

namespace quorvel {

class UserDefaults;

// What the user is told about the settings file: a write that failed (the old file kept whole),
// and a damaged file that the start put aside, with where the copy is. Each once.
namespace DataReports {

void watch(UserDefaults &defaults);
// The data folder (the call store, recordings, faxes) that the user made read-only: said once.
void watchDataFolder(const QString &folder);

} // namespace DataReports
} // namespace quorvel
