#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <limits>

namespace quorvel {

// The system's local time for many moments in a row (the dates of a list page), as Qt's local
// time gives it, without asking the time zone for each one: Qt re-reads the zone (a stat of
// /etc/localtime) at every local-time conversion, and the C library asks it under a lock. The
// zone is read once when this is made; an offset is then asked once per day of UTC and kept for
// the whole day when both its ends agree (no zone changes its offset and back within a day). A
// day in which the offset changes is asked moment by moment.
class LocalTimeOffsets
{
public:
    LocalTimeOffsets();

    // Seconds east of UTC at that moment.
    int offsetAt(qint64 secsSinceEpoch);
    int offsetAtMSecs(qint64 msecsSinceEpoch);
    // The moment as a date and time that carries its local offset: date() and time() are the
    // local ones, and it compares equal to the same moment in Qt's local time.
    QDateTime localDateTime(qint64 msecsSinceEpoch);

private:
    static int askZone(qint64 secsSinceEpoch);

    static constexpr qint64 spanSecs = 86400;

    qint64 m_span = std::numeric_limits<qint64>::min();
    int m_offset = 0;
    bool m_wholeSpan = false;
};

} // namespace quorvel
