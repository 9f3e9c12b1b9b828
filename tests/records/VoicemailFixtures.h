#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstring>

namespace quorvel::testing {

// One answering-machine index record, built byte by byte as the router writes it.
struct MetaRecordSpec
{
    bool bigEndian = true;
    quint32 duration = 0;
    QByteArray caller;
    QByteArray recording;
    int day = 1, month = 1, year = 26, hour = 0, minute = 0;
    QByteArray called;
    char filler = '\x11'; // the bytes nobody reads, so that rewriting can be seen to keep them
};

inline QByteArray metaRecord(const MetaRecordSpec &spec)
{
    QByteArray record(348, spec.filler);
    char *r = record.data();
    if (spec.bigEndian) {
        qToBigEndian<quint32>(348, r);
        qToBigEndian<quint32>(spec.duration, r + 20);
    } else {
        qToLittleEndian<quint32>(348, r);
        qToLittleEndian<quint32>(spec.duration, r + 20);
    }
    const auto put = [r](int offset, int width, const QByteArray &text) {
        std::memset(r + offset, 0, static_cast<size_t>(width));
        std::memcpy(r + offset, text.constData(), static_cast<size_t>(std::min<qsizetype>(width, text.size())));
    };
    put(52, 24, spec.caller);
    put(124, 9, spec.recording);
    r[284] = static_cast<char>(spec.day);
    r[285] = static_cast<char>(spec.month);
    r[286] = static_cast<char>(spec.year);
    r[287] = static_cast<char>(spec.hour);
    r[288] = static_cast<char>(spec.minute);
    put(320, 24, spec.called);
    return record;
}

} // namespace quorvel::testing
