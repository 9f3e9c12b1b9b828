#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// The columns of the caller-list window's list table, in their identifiers' order.
namespace CallListColumns {

enum Column : int { CallStateImage = 0, Date, Name, Number, Extension, Line, Duration, Count };

// "callstateimg", "date", "name", "number", "extension", "line", "duration".
inline const QStringList &identifiers()
{
    static const QStringList ids { QStringLiteral("callstateimg"), QStringLiteral("date"), QStringLiteral("name"),
        QStringLiteral("number"), QStringLiteral("extension"), QStringLiteral("line"), QStringLiteral("duration") };
    return ids;
}

inline QString identifier(int column)
{
    return identifiers().value(column);
}

// The column of an identifier, -1 for an unknown one.
inline int columnForIdentifier(const QString &identifier)
{
    return static_cast<int>(identifiers().indexOf(identifier));
}

} // namespace CallListColumns

} // namespace quorvel
