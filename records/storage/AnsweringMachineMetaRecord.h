#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quorvel {

// One message of an answering machine's index file ("meta0" ... "meta4" in voicebox/): a
// record of 348 bytes whose first field, the record length, tells the file's byte order.
struct AnsweringMachineMetaRecord
{
    static constexpr int size = 348;

    quint32 durationSeconds = 0;
    QString callerNumber;
    QString recordingName; // file name in voicebox/rec/
    int day = 0;
    int month = 0;
    int year = 0; // two digits, years since 2000
    int hour = 0;
    int minute = 0;
    QString calledNumber;

    // Reads one record; record must hold at least `size` bytes.
    static AnsweringMachineMetaRecord parse(const char *record);
    // The recording name of a raw record, as rewriting the index compares it.
    static QString recordingNameOf(const char *record);

    // The records of a whole index file, from its end backwards (the newest message last in the
    // file comes first); a piece shorter than a record at the file's start is ignored.
    static QList<AnsweringMachineMetaRecord> readIndexFile(const QByteArray &file);

    // The index file without the records of the given recordings; every other byte is kept.
    // A piece shorter than a record at the end is dropped.
    static QByteArray removeRecordings(const QByteArray &file, const QSet<QString> &recordingNames);

    // True when the name can be used in a remote path: a plain file name beginning with "rec".
    static bool isUsableRecordingName(const QString &name);
};

} // namespace quorvel
