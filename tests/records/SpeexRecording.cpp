/*
 * Builds Speex narrowband test recordings in the router's format and a reference decode to compare
 * conversions with. testSignal makes the PCM, encodeRecording turns whole frames into packets with
 * libspeex, routerFile puts a length byte before each packet, and referenceDecode turns packets
 * back into 16-bit little-endian PCM.
 */
#include "SpeexRecording.h"

#include <QtEndian>

#include <speex/speex.h>

#include <cmath>

namespace quorvel::testing {

QByteArray SpeexRecording::routerFile() const
{
    QByteArray file;
    for (const QByteArray &packet : packets) {
        // The length byte is always 38, not each packet's actual size.
        file.append(char(38));
        file.append(packet);
    }
    return file;
}

QList<qint16> testSignal(int frames)
{
    QList<qint16> samples;
    samples.reserve(frames * 160);
    // 160 samples at 8000 Hz make one 20 ms frame; e.g. 50 frames give 8000 samples, one second.
    for (int i = 0; i < frames * 160; ++i) {
        const double t = i / 8000.0;
        // A 440 Hz tone, a sweep rising from 300 Hz and a 1800 Hz tone; their amplitudes add up to
        // at most 10500, inside the qint16 range.
        const double value = 6000 * std::sin(2 * M_PI * 440 * t) + 3000 * std::sin(2 * M_PI * (300 + 40 * t) * t)
                             + 1500 * std::sin(2 * M_PI * 1800 * t);
        samples.append(static_cast<qint16>(value));
    }
    return samples;
}

SpeexRecording encodeRecording(const QList<qint16> &samples)
{
    SpeexRecording recording;
    SpeexBits bits;
    speex_bits_init(&bits);
    void *encoder = speex_encoder_init(&speex_nb_mode);
    // Quality 8 is the 15 kbit/s mode: 300 bits, so 38 bytes per 20 ms frame.
    int quality = 8;
    speex_encoder_ctl(encoder, SPEEX_SET_QUALITY, &quality);
    int frameSize = 0;
    speex_encoder_ctl(encoder, SPEEX_GET_FRAME_SIZE, &frameSize);
    QList<spx_int16_t> frame(frameSize);
    // Only whole frames are encoded; e.g. 330 samples with frameSize 160 give two packets and the
    // last 10 samples are dropped.
    for (qsizetype start = 0; start + frameSize <= samples.size(); start += frameSize) {
        for (int i = 0; i < frameSize; ++i)
            frame[i] = samples.at(start + i);
        // Resetting per frame makes each packet hold exactly one frame.
        speex_bits_reset(&bits);
        speex_encode_int(encoder, frame.data(), &bits);
        char buffer[200];
        const int length = speex_bits_write(&bits, buffer, sizeof buffer);
        recording.packets.append(QByteArray(buffer, length));
    }
    speex_encoder_destroy(encoder);
    speex_bits_destroy(&bits);
    return recording;
}

QByteArray referenceDecode(const QList<QByteArray> &packets)
{
    SpeexBits bits;
    speex_bits_init(&bits);
    void *decoder = speex_decoder_init(&speex_nb_mode);
    int enhance = 1;
    speex_decoder_ctl(decoder, SPEEX_SET_ENH, &enhance);
    int frameSize = 0;
    speex_decoder_ctl(decoder, SPEEX_GET_FRAME_SIZE, &frameSize);
    QList<spx_int16_t> frame(frameSize);
    QByteArray pcm;
    for (const QByteArray &packet : packets) {
        speex_bits_read_from(&bits, packet.constData(), static_cast<int>(packet.size()));
        // A packet that fails to decode adds no samples.
        if (speex_decode_int(decoder, &bits, frame.data()) != 0)
            continue;
        for (const spx_int16_t sample : frame) {
            char le[2];
            qToLittleEndian<qint16>(sample, le);
            pcm.append(le, 2);
        }
    }
    speex_decoder_destroy(decoder);
    speex_bits_destroy(&bits);
    return pcm;
}

} // namespace quorvel::testing
