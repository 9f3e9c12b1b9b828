#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

// One line of the router's call-monitor feed: ";"-separated ASCII fields, the time in field 0,
// the command in field 1 and the connection id in field 2.
struct CallMonitorLine
{
    QStringList fields;

    QString field(qsizetype index) const { return fields.value(index); }
    QString command() const { return field(1); }
    QString connectionID() const { return field(2); }

    // The number of fields a command reads (2 for commands the client does not know).
    static qsizetype fieldCountFor(const QString &command);

    // A line without its line end. No result for text that is not 7-bit ASCII, for fewer fields
    // than the command reads, or for a known command without a connection id: such a line must
    // not touch any record.
    static std::optional<CallMonitorLine> parse(QByteArrayView bytes);
};

} // namespace quorvel
