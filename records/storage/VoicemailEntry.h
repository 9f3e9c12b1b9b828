#pragma once

#include "AnsweringMachineMetaRecord.h"
#include "ContactTriple.h"

#include <QDateTime>
#include <QString>

namespace quorvel {

// One answering-machine message as the voicemail list shows it.
struct VoicemailEntry
{
    QString callDuration; // "CallDuration": minutes and seconds, "1:30"
    QString phoneNumber; // "PhoneNumber": the caller
    ContactTriple contact; // "Contact"
    QString recFile; // "RecFile": recording name in PATH + "rec/"
    QString calledLine; // "CalledLine": the own number called
    QDateTime callTimestamp; // "CallTimestamp", local time
    QString callDate; // "CallDate": "13.12.2026"
    QString callTime; // "CallTime": "09:05"
    QString path; // "PATH": the voicebox folder, ending in "/"
    QString file; // "FILE": the index file's name

    // The entry of an index record read from folder + file; the contact stays empty.
    static VoicemailEntry fromMetaRecord(const AnsweringMachineMetaRecord &record, const QString &folder,
                                         const QString &file);

    bool operator==(const VoicemailEntry &) const = default;
};

} // namespace quorvel
