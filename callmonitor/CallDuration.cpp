/*
 * Formats seconds as zero-padded hours, minutes and seconds; hours do not wrap, so 90061 gives
 * 25:01:01.
 */
#include "CallDuration.h"

namespace quorvel {

QString formattedDuration(qint64 seconds)
{
    const qint64 total = qMax<qint64>(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600, 2, 10, QLatin1Char('0'))
        .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

QString formattedDuration(const QString &seconds)
{
    return formattedDuration(seconds.toLongLong());
}

} // namespace quorvel
