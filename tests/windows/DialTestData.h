#pragma once

#include "PhoneEntries.h"

#include <QString>

namespace quorvel::testing {

// An own number of the router as the location lists it.
inline LineEntry line(const QString &number, const QString &title, bool online = true)
{
    LineEntry entry;
    entry.line = number;
    entry.title = title;
    entry.online = online;
    return entry;
}

} // namespace quorvel::testing
