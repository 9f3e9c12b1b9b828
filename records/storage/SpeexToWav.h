#pragma once

#include <QtGlobal>

class QIODevice;

namespace quorvel {

// Turns an answering-machine recording into a WAV file. The router stores raw narrowband
// Speex: each packet is one byte of value 38 followed by 38 bytes of bit-stream, without any
// header. The WAV is 8 kHz mono 16-bit PCM behind a 44-byte header.
class SpeexToWav
{
public:
    static constexpr int packetLength = 38;
    static constexpr int sampleRate = 8000;
    static constexpr int headerSize = 44;

    struct Result
    {
        bool ok = false; // false only when the decoder or the output failed, not for bad packets
        qint64 frames = 0;
        qint64 sampleBytes = 0;
        int damagedPackets = 0;
        qint64 packets = 0;
        qint64 skippedBytes = 0; // bytes outside packets

        // Whether the input was a recording at all: packets that make up most of it, most of
        // them decoded. Any other file (a WAV, an MP3, garbage) decodes to noise or silence.
        bool isRecording(qint64 inputBytes) const;
    };

    // Reads the recording from input to its end and writes the WAV to output (which must be
    // open for writing and seekable for the sizes in the header). Damaged packets are skipped.
    static Result convert(QIODevice &input, QIODevice &output);

    // The header of a WAV file holding dataBytes bytes of samples.
    static QByteArray wavHeader(quint32 dataBytes);
};

} // namespace quorvel
