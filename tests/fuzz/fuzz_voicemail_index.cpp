// An answering machine's index file from the router's storage.
#include "AnsweringMachineMetaRecord.h"
#include "FuzzTarget.h"
#include "VoicemailEntry.h"

using namespace quorvel;
using namespace quorvel::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file = bytes(data, size);
    const QList<AnsweringMachineMetaRecord> records = AnsweringMachineMetaRecord::readIndexFile(file);
    // Integer division: records have a fixed size and a trailing part is not one, so 2.5 records'
    // worth of bytes gives 2 records.
    check(records.size() == file.size() / AnsweringMachineMetaRecord::size, "one record per whole record");
    QSet<QString> names;
    for (const AnsweringMachineMetaRecord &record : records) {
        // Built with a fixed folder and meta file name and then dropped; only the building is
        // exercised.
        VoicemailEntry::fromMetaRecord(record, QStringLiteral("/FRITZ/voicebox/"), QStringLiteral("meta0"));
        AnsweringMachineMetaRecord::isUsableRecordingName(record.recordingName);
        // Only the first record's name enters the set, so removeRecordings is asked to take out
        // one recording, and its result may not be longer than the file.
        if (names.isEmpty())
            names.insert(record.recordingName);
    }
    const QByteArray rest = AnsweringMachineMetaRecord::removeRecordings(file, names);
    check(rest.size() <= file.size(), "removing never adds bytes");
    return 0;
}
