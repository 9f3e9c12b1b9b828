#pragma once

namespace quorvel {

class UserDefaults;

// What the user is told about the settings file: a write that failed (the old file kept whole),
// and a damaged file that the start put aside, with where the copy is. Each once.
namespace DataReports {

void watch(UserDefaults &defaults);

} // namespace DataReports
} // namespace quorvel
