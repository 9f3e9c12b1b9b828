#include "AnsweringMachineMetaRecord.h"

#include <QtEndian>

namespace quorvel {

namespace {

// ASCII text of a fixed-width field, ending at the first NUL or at the field's end.
QString fixedText(const char *field, int width)
{
    int length = 0;
    while (length < width && field[length] != '\0')
        ++length;
    return QString::fromLatin1(field, length);
}

} // namespace

AnsweringMachineMetaRecord AnsweringMachineMetaRecord::parse(const char *record)
{
    AnsweringMachineMetaRecord r;
    const quint32 bigLength = qFromBigEndian<quint32>(record);
    const quint32 littleLength = qFromLittleEndian<quint32>(record);
    // The whole 32-bit duration in the file's order; an unknown order gives 0.
    if (bigLength == size)
        r.durationSeconds = qFromBigEndian<quint32>(record + 20);
    else if (littleLength == size)
        r.durationSeconds = qFromLittleEndian<quint32>(record + 20);
    r.callerNumber = fixedText(record + 52, 24);
    r.recordingName = recordingNameOf(record);
    r.day = static_cast<unsigned char>(record[284]);
    r.month = static_cast<unsigned char>(record[285]);
    r.year = static_cast<unsigned char>(record[286]);
    r.hour = static_cast<unsigned char>(record[287]);
    r.minute = static_cast<unsigned char>(record[288]);
    r.calledNumber = fixedText(record + 320, 24);
    return r;
}

QString AnsweringMachineMetaRecord::recordingNameOf(const char *record)
{
    return fixedText(record + 124, 9);
}

QList<AnsweringMachineMetaRecord> AnsweringMachineMetaRecord::readIndexFile(const QByteArray &file)
{
    QList<AnsweringMachineMetaRecord> records;
    // Records start at offset 0; a piece at the end is a record the router is still writing.
    // The newest record comes first.
    for (qsizetype offset = (file.size() / size - 1) * size; offset >= 0; offset -= size)
        records.append(parse(file.constData() + offset));
    return records;
}

QByteArray AnsweringMachineMetaRecord::removeRecordings(const QByteArray &file, const QSet<QString> &recordingNames)
{
    QByteArray kept;
    for (qsizetype offset = 0; offset + size <= file.size(); offset += size) {
        const char *record = file.constData() + offset;
        if (!recordingNames.contains(recordingNameOf(record)))
            kept.append(record, size);
    }
    return kept;
}

bool AnsweringMachineMetaRecord::isUsableRecordingName(const QString &name)
{
    return name.startsWith(QLatin1String("rec")) && !name.contains(QLatin1Char('/'))
           && !name.contains(QLatin1String("..")) && !name.contains(QLatin1Char('\\'));
}

} // namespace quorvel
