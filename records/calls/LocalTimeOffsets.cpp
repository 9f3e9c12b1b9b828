#include "LocalTimeOffsets.h"

#include <ctime>

namespace quorvel {

namespace {

qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

} // namespace

LocalTimeOffsets::LocalTimeOffsets()
{
    // As Qt does before a conversion: a zone changed since the last one is seen.
    tzset();
}

int LocalTimeOffsets::askZone(qint64 secsSinceEpoch)
{
    // localtime_r, unlike localtime, does not read the zone again.
    const time_t moment = static_cast<time_t>(secsSinceEpoch);
    struct tm local = {};
    if (!localtime_r(&moment, &local))
        return 0;
    return static_cast<int>(local.tm_gmtoff);
}

int LocalTimeOffsets::offsetAt(qint64 secsSinceEpoch)
{
    const qint64 span = floorDiv(secsSinceEpoch, spanSecs);
    if (span != m_span) {
        m_span = span;
        m_offset = askZone(span * spanSecs);
        m_wholeSpan = askZone(span * spanSecs + spanSecs - 1) == m_offset;
    }
    return m_wholeSpan ? m_offset : askZone(secsSinceEpoch);
}

int LocalTimeOffsets::offsetAtMSecs(qint64 msecsSinceEpoch)
{
    return offsetAt(floorDiv(msecsSinceEpoch, 1000));
}

QDateTime LocalTimeOffsets::localDateTime(qint64 msecsSinceEpoch)
{
    const int offset = offsetAtMSecs(msecsSinceEpoch);
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::OffsetFromUTC, offset);
}

} // namespace quorvel
