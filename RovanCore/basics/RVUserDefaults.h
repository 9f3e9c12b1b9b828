#pragma once

#include "UserDefaults.h"

namespace quorvel {

// The one way the settings classes reach the user defaults.
class RVUserDefaults
{
public:
    static UserDefaults &userDefaults() { return UserDefaults::standard(); }
    // No shared suite is used.
    static QString appGroupSuiteName() { return QString(); }
};

} // namespace quorvel
