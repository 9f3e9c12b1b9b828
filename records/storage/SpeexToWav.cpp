/*
 * Converts a router recording of raw narrowband Speex packets into an 8 kHz mono 16-bit WAV.
 * SpeexLibrary resolves libspeex at run time once per process, and Decoder wraps one decoder state
 * and bit buffer made from it. convert writes a header with placeholder sizes, scans the input for
 * packet length bytes, decodes each packet into at most two frames, and buffers the samples,
 * writing them out in chunks of about 64 KiB. At the end it seeks back and patches the two size
 * fields. The counts in Result let isRecording judge afterwards whether the input was a recording
 * at all.
 */
#include "SpeexToWav.h"

#include <QByteArray>
#include <QIODevice>
#include <QLoggingCategory>
#include <QtEndian>

#include <speex/speex.h>

#include <dlfcn.h>

#include <type_traits>

#include <vector>

Q_LOGGING_CATEGORY(lcSpeex, "quorvel.voicemail")

namespace quorvel {

namespace {

// Placeholder sizes written first and replaced once the length is known.
constexpr quint32 sizePlaceholder = 0x7FFFFFFF;
// A narrowband frame is 160 samples; anything far beyond that is not a decoder we can trust.
constexpr int maxFrameSize = 2048;

// Writes value as four little-endian bytes at at; the caller must provide four writable bytes.
void putLE32(char *at, quint32 value)
{
    qToLittleEndian<quint32>(value, at);
}

// libspeex, loaded when the first recording is converted rather than with the program: most
// runs play no message, and every library loaded at start costs start time.
struct SpeexLibrary
{
    decltype(&speex_bits_init) bits_init = nullptr;
    decltype(&speex_bits_destroy) bits_destroy = nullptr;
    decltype(&speex_bits_read_from) bits_read_from = nullptr;
    decltype(&speex_bits_remaining) bits_remaining = nullptr;
    decltype(&speex_decoder_init) decoder_init = nullptr;
    decltype(&speex_decoder_ctl) decoder_ctl = nullptr;
    decltype(&speex_decoder_destroy) decoder_destroy = nullptr;
    decltype(&speex_decode_int) decode_int = nullptr;
    const SpeexMode *narrowband = nullptr;

    // A single unresolved symbol makes the whole library unusable, since get then returns nullptr.
    bool isValid() const
    {
        return bits_init && bits_destroy && bits_read_from && bits_remaining && decoder_init && decoder_ctl
            && decoder_destroy && decode_int && narrowband;
    }

    // Loaded once and kept; nullptr (with a warning) when the library or one of its symbols is missing.
    static const SpeexLibrary *get()
    {
        // The function-local static is built once, thread-safely. A failed load is kept as well,
        // so later calls return nullptr without trying again.
        static const SpeexLibrary library = load();
        return library.isValid() ? &library : nullptr;
    }

private:
    static SpeexLibrary load()
    {
        SpeexLibrary library;
        // RTLD_NOW resolves all symbols at once, and RTLD_LOCAL keeps them out of the global
        // namespace. The handle is never closed, so the resolved pointers stay valid for the whole
        // run.
        void *handle = ::dlopen(QUORVEL_SPEEX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            qCWarning(lcSpeex) << "cannot load" << QUORVEL_SPEEX_LIBRARY << ::dlerror();
            return library;
        }
        // The lambda takes the target pointer type from the member it is given and casts the void
        // pointer from dlsym to it.
        const auto find = [handle](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
        };
        find(library.bits_init, "speex_bits_init");
        find(library.bits_destroy, "speex_bits_destroy");
        find(library.bits_read_from, "speex_bits_read_from");
        find(library.bits_remaining, "speex_bits_remaining");
        find(library.decoder_init, "speex_decoder_init");
        find(library.decoder_ctl, "speex_decoder_ctl");
        find(library.decoder_destroy, "speex_decoder_destroy");
        find(library.decode_int, "speex_decode_int");
        // speex_nb_mode is a data symbol, so the address dlsym returns is the mode itself.
        library.narrowband = static_cast<const SpeexMode *>(::dlsym(handle, "speex_nb_mode"));
        if (!library.isValid())
            qCWarning(lcSpeex) << QUORVEL_SPEEX_LIBRARY << "lacks a decoder function";
        return library;
    }
};

class Decoder
{
public:
    // Each step may fail and leave the object unusable; callers must check isValid before
    // decoding.
    Decoder()
        : m_speex(SpeexLibrary::get())
    {
        if (!m_speex)
            return;
        m_speex->bits_init(&m_bits);
        m_state = m_speex->decoder_init(m_speex->narrowband);
        if (!m_state)
            return;
        int enhance = 1;
        // Turns on the decoder's perceptual enhancement.
        m_speex->decoder_ctl(m_state, SPEEX_SET_ENH, &enhance);
        m_speex->decoder_ctl(m_state, SPEEX_GET_FRAME_SIZE, &m_frameSize);
        int rate = SpeexToWav::sampleRate;
        m_speex->decoder_ctl(m_state, SPEEX_SET_SAMPLING_RATE, &rate);
        // A frame size outside 1..2048 leaves m_frame empty, which makes isValid false.
        if (m_frameSize > 0 && m_frameSize <= maxFrameSize)
            m_frame.resize(static_cast<size_t>(m_frameSize));
    }
    ~Decoder()
    {
        // Without the library the bit buffer was never initialised, so nothing is released. When
        // only decoder_init failed, the bits are still destroyed.
        if (!m_speex)
            return;
        if (m_state)
            m_speex->decoder_destroy(m_state);
        m_speex->bits_destroy(&m_bits);
    }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    bool isValid() const { return m_state && !m_frame.empty(); }

    const SpeexLibrary *m_speex = nullptr;
    SpeexBits m_bits;
    void *m_state = nullptr;
    int m_frameSize = 0;
    std::vector<spx_int16_t> m_frame;
};

} // namespace

// Builds the 44-byte canonical header. With dataBytes 16000 (one second), the RIFF size is 16036,
// the byte rate is 8000 * 2 = 16000 and the block align is 2. The RIFF size is clamped so that
// dataBytes + 36 cannot wrap.
QByteArray SpeexToWav::wavHeader(quint32 dataBytes)
{
    QByteArray header(headerSize, '\0');
    char *h = header.data();
    const quint32 riffSize = dataBytes > 0xFFFFFFFFu - 36 ? 0xFFFFFFFFu : dataBytes + 36;
    memcpy(h, "RIFF", 4);
    putLE32(h + 4, riffSize);
    memcpy(h + 8, "WAVEfmt ", 8);
    putLE32(h + 16, 16);
    qToLittleEndian<quint16>(1, h + 20); // PCM
    qToLittleEndian<quint16>(1, h + 22); // mono
    putLE32(h + 24, sampleRate);
    putLE32(h + 28, sampleRate * 2);
    qToLittleEndian<quint16>(2, h + 32);
    qToLittleEndian<quint16>(16, h + 34);
    memcpy(h + 36, "data", 4);
    putLE32(h + 40, dataBytes);
    return header;
}

// With 1000 input bytes, up to 100 skipped bytes pass; with 10 packets, up to 5 damaged ones pass.
bool SpeexToWav::Result::isRecording(qint64 inputBytes) const
{
    if (frames == 0)
        return false;
    // A stray byte or a damaged packet here and there is a recording still.
    return skippedBytes * 10 <= inputBytes && qint64(damagedPackets) * 2 <= packets;
}

SpeexToWav::Result SpeexToWav::convert(QIODevice &input, QIODevice &output)
{
    Result result;
    Decoder decoder;
    if (!decoder.isValid()) {
        qCWarning(lcSpeex) << "Speex decoder could not be created";
        return result;
    }

    // The header keeps these placeholder sizes if the final seek fails or convert returns early
    // after a write error.
    QByteArray header = wavHeader(0);
    putLE32(header.data() + 4, sizePlaceholder);
    putLE32(header.data() + 40, sizePlaceholder);
    if (output.write(header) != header.size()) {
        qCWarning(lcSpeex) << "cannot write wave file:" << output.errorString();
        return result;
    }

    QByteArray samples;
    // Holds one packet's bit-stream. The length byte before it has already been consumed by the
    // scan.
    char packet[packetLength];
    for (;;) {
        // Anything before a packet's length byte is skipped.
        char marker = 0;
        bool found = false;
        // Every byte other than 38 is skipped and counted, so any 38 inside garbage is taken as
        // the start of a packet.
        while (input.getChar(&marker)) {
            if (static_cast<unsigned char>(marker) == packetLength) {
                found = true;
                break;
            }
            ++result.skippedBytes;
        }
        if (!found)
            break;
        ++result.packets;
        // At the end of the input, read may return fewer than 38 bytes. A return of zero or less
        // after a length byte ends the loop, but that packet is already counted.
        const qint64 got = input.read(packet, packetLength);
        if (got <= 0)
            break;
        // The decoder sees only the bytes that were read, also for a cut-off last packet.
        decoder.m_speex->bits_read_from(&decoder.m_bits, packet, static_cast<int>(got));

        for (int frame = 0; frame < 2; ++frame) {
            const int status = decoder.m_speex->decode_int(decoder.m_state, &decoder.m_bits, decoder.m_frame.data());
            // As in libspeex, -1 means the end of the bits and -2 means a corrupt stream.
            if (status == -1)
                break;
            if (status == -2) {
                qCWarning(lcSpeex, "Decoding error: corrupted stream?");
                ++result.damagedPackets;
                break;
            }
            // A negative remainder means the decoder read past the packet's bits.
            if (decoder.m_speex->bits_remaining(&decoder.m_bits) < 0) {
                qCWarning(lcSpeex, "Decoding overflow: corrupted stream?");
                ++result.damagedPackets;
                break;
            }
            // Each 160-sample frame adds 320 bytes, so a fully decoded packet adds 640.
            const qsizetype at = samples.size();
            samples.resize(at + static_cast<qsizetype>(decoder.m_frame.size() * 2));
            qToLittleEndian<qint16>(decoder.m_frame.data(), static_cast<qsizetype>(decoder.m_frame.size()),
                                    samples.data() + at);
            ++result.frames;
        }
        // Flushing bounds memory use: at 640 bytes per packet, the first write happens after 103
        // packets, with 65920 bytes. sampleBytes counts only bytes actually written.
        if (samples.size() >= 64 * 1024) {
            if (output.write(samples) != samples.size()) {
                qCWarning(lcSpeex) << "cannot write wave file:" << output.errorString();
                return result;
            }
            result.sampleBytes += samples.size();
            samples.clear();
        }
    }
    if (!samples.isEmpty()) {
        if (output.write(samples) != samples.size()) {
            qCWarning(lcSpeex) << "cannot write wave file:" << output.errorString();
            return result;
        }
        result.sampleBytes += samples.size();
    }

    // The clamp keeps dataBytes + 36 inside 32 bits. For example, 0xFFFFFFF0 sample bytes are
    // recorded as 0xFFFFFFDB.
    const quint32 dataBytes = result.sampleBytes > 0xFFFFFFFFLL - 36 ? 0xFFFFFFFFu - 36
                                                                     : static_cast<quint32>(result.sampleBytes);
    char le[4];
    // When seeking fails, the placeholder sizes stay in the file, but the result is still ok.
    if (!output.seek(4)) {
        qCWarning(lcSpeex, "Cannot seek on wave file, size will be incorrect");
    } else {
        putLE32(le, dataBytes + 36);
        output.write(le, 4);
        if (!output.seek(40)) {
            qCWarning(lcSpeex, "First seek worked, second didn't");
        } else {
            putLE32(le, dataBytes);
            output.write(le, 4);
        }
        // Moves back to the end so that any later write to output appends.
        output.seek(output.size());
    }
    // ok is set even when no frame decoded; the caller judges the content with isRecording.
    result.ok = true;
    return result;
}

} // namespace quorvel
