#pragma once

#include <QString>

namespace quorvel {

// A call's length as hours:minutes:seconds ("00:03:07"); negative spans count as 0.
QString formattedDuration(qint64 seconds);
// The same for the seconds as the router sends them; text that is no number counts as 0.
QString formattedDuration(const QString &seconds);

} // namespace quorvel
