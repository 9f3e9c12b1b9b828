// Converting a three-minute answering-machine recording to WAV, against a bare libspeex
// decode loop over the same packets. The counter "ratio" is the conversion's
// time over the bare loop's, measured side by side in each iteration.
#include "SpeexRecording.h"
#include "SpeexToWav.h"

#include <QBuffer>

#include <benchmark/benchmark.h>
#include <speex/speex.h>

#include <chrono>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// 3 × 60 × 50 = 9000 frames, at 50 frames per second.
constexpr int threeMinutesOfFrames = 3 * 60 * 50; // 20 ms frames

// Encoded once, on first use, and shared by both benchmarks; BM_ConvertThreeMinuteRecording calls
// it before its loop, so the encoding stays out of the timings.
const SpeexRecording &recording()
{
    static const SpeexRecording r = encodeRecording(testSignal(threeMinutesOfFrames));
    return r;
}

// Decodes each packet with narrowband Speex and the enhancer on, like the conversion. It sums the
// first sample of every decoded frame so the decode cannot be optimised away.
qint64 bareDecode(const QList<QByteArray> &packets)
{
    SpeexBits bits;
    speex_bits_init(&bits);
    void *decoder = speex_decoder_init(&speex_nb_mode);
    int enhance = 1;
    speex_decoder_ctl(decoder, SPEEX_SET_ENH, &enhance);
    spx_int16_t frame[160];
    qint64 sum = 0;
    for (const QByteArray &packet : packets) {
        speex_bits_read_from(&bits, packet.constData(), static_cast<int>(packet.size()));
        if (speex_decode_int(decoder, &bits, frame) == 0)
            sum += frame[0];
    }
    speex_decoder_destroy(decoder);
    speex_bits_destroy(&bits);
    return sum;
}

// Reserving the whole output (header plus 320 bytes per 160-sample frame, 2,880,044 bytes) keeps
// buffer growth out of the timing.
qint64 convert(const QByteArray &file)
{
    QByteArray in = file;
    QBuffer input(&in);
    input.open(QIODevice::ReadOnly);
    QByteArray out;
    out.reserve(44 + threeMinutesOfFrames * 320);
    QBuffer output(&out);
    output.open(QIODevice::WriteOnly);
    return SpeexToWav::convert(input, output).sampleBytes;
}

void BM_ConvertThreeMinuteRecording(benchmark::State &state)
{
    const QByteArray file = recording().routerFile();
    double convertSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(convert(file));
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bareDecode(recording().packets));
        const auto t2 = std::chrono::steady_clock::now();
        const double c = std::chrono::duration<double>(t1 - t0).count();
        convertSeconds += c;
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
        // Only the conversion's time is reported; the bare loop's time feeds the ratio counter.
        state.SetIterationTime(c);
    }
    state.counters["ratio"] = bareSeconds > 0 ? convertSeconds / bareSeconds : 0;
    // Seconds of audio converted per second of work: 180 s per iteration, so 0.5 s per conversion
    // gives 360.
    state.counters["realtime_factor"] = convertSeconds > 0 ? 180.0 * static_cast<double>(state.iterations()) / convertSeconds : 0;
}
BENCHMARK(BM_ConvertThreeMinuteRecording)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BareDecodeThreeMinutes(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bareDecode(recording().packets));
}
BENCHMARK(BM_BareDecodeThreeMinutes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
