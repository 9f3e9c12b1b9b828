#pragma once

#include <QByteArray>
#include <QList>

namespace quorvel::testing {

// Recordings as the router stores them, made with libspeex's own narrowband encoder.
struct SpeexRecording
{
    QList<QByteArray> packets; // 38 bytes each
    // Every packet behind its length byte 38, as in the router's rec/ folder.
    QByteArray routerFile() const;
};

// A deterministic test signal: a few tones with a slow sweep, frames of 160 samples.
QList<qint16> testSignal(int frames);
SpeexRecording encodeRecording(const QList<qint16> &samples);
// The plain libspeex decode of the packets (one frame each, enhancement on) as 16-bit
// little-endian samples: what a correct conversion must put after the WAV header.
QByteArray referenceDecode(const QList<QByteArray> &packets);

} // namespace quorvel::testing
