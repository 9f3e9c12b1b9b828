/*
 * Formats a duration in seconds as hours, minutes and seconds for display.
 */
#include "DateTimeDisplayAdditions.h"

#include <cmath>

namespace quorvel::DateTimeDisplayAdditions {

QString durationAsHoursMinutesSeconds(double seconds)
{
    // Fractions are dropped: 3725.9 becomes 3725, shown as "01:02:05"; 360000 gives "100:00:00".
    const long long whole = static_cast<long long>(std::trunc(seconds));
    const long long hours = whole / 3600;
    const long long minutes = (whole % 3600) / 60;
    const long long secs = whole % 60;
    return QString::asprintf("%02lld:%02lld:%02lld", hours, minutes, secs);
}

} // namespace quorvel::DateTimeDisplayAdditions
