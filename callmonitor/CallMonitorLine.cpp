/*
 * Splits one feed line into its ";"-separated fields and rejects any line that must not touch a
 * record: bytes above 0x7F, fewer fields than the command reads, or a known command with an empty
 * connection id.
 */
#include "CallMonitorLine.h"

#include "MonitorCall.h"

namespace quorvel {

qsizetype CallMonitorLine::fieldCountFor(const QString &command)
{
    if (command == CallMonitorCommand::RING)
        return 6;
    if (command == CallMonitorCommand::CALL)
        return 7;
    if (command == CallMonitorCommand::CONNECT || command == CallMonitorCommand::DISCONNECT)
        return 4;
    return 2;
}

std::optional<CallMonitorLine> CallMonitorLine::parse(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) > 0x7F)
            return std::nullopt;
    }
    CallMonitorLine line;
    line.fields = QString::fromLatin1(bytes).split(QLatin1Char(';'));
    // The first check covers unknown commands, which read 2 fields; a RING line with 5 fields
    // fails because RING reads 6.
    if (line.fields.size() < 2 || line.fields.size() < fieldCountFor(line.command()))
        return std::nullopt;
    if (fieldCountFor(line.command()) > 2 && line.connectionID().isEmpty())
        return std::nullopt;
    return line;
}

} // namespace quorvel
