#pragma once

#include <QString>

namespace quorvel::DateTimeDisplayAdditions {

// "HH:MM:SS" of the whole seconds; hours are not limited to two digits.
QString durationAsHoursMinutesSeconds(double seconds);

} // namespace quorvel::DateTimeDisplayAdditions
