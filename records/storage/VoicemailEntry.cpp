/*
 * Turns one answering-machine index record into the entry the voicemail list shows. Durations,
 * dates and times become zero-padded text. The record's two-digit year is read as a year from 2000
 * on for the timestamp. The folder always ends in a slash.
 */
#include "VoicemailEntry.h"

namespace quorvel {

VoicemailEntry VoicemailEntry::fromMetaRecord(const AnsweringMachineMetaRecord &record, const QString &folder,
                                              const QString &file)
{
    VoicemailEntry entry;
    // Minutes are not padded and seconds are padded to two digits: 90 seconds gives "1:30", and
    // 605 gives "10:05".
    entry.callDuration = QStringLiteral("%1:%2")
                             .arg(record.durationSeconds / 60)
                             .arg(record.durationSeconds % 60, 2, 10, QLatin1Char('0'));
    entry.phoneNumber = record.callerNumber;
    entry.recFile = record.recordingName;
    entry.calledLine = record.calledNumber;
    // The record's year counts from 2000, so 26 becomes 2026.
    entry.callTimestamp = QDateTime(QDate(2000 + record.year, record.month, record.day),
                                    QTime(record.hour, record.minute), Qt::LocalTime);
    // The year is padded after the literal "20": day 7, month 3, year 5 gives "07.03.2005".
    entry.callDate = QStringLiteral("%1.%2.20%3")
                         .arg(record.day, 2, 10, QLatin1Char('0'))
                         .arg(record.month, 2, 10, QLatin1Char('0'))
                         .arg(record.year, 2, 10, QLatin1Char('0'));
    entry.callTime = QStringLiteral("%1:%2")
                         .arg(record.hour, 2, 10, QLatin1Char('0'))
                         .arg(record.minute, 2, 10, QLatin1Char('0'));
    // A slash is added only when it is missing, so "voicebox" and "voicebox/" both give
    // "voicebox/".
    entry.path = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    entry.file = file;
    return entry;
}

} // namespace quorvel
