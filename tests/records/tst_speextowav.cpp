/*
 * Tests SpeexToWav::convert, which reads a router recording of length-prefixed 38-byte Speex
 * packets from one QIODevice and writes a 44-byte-header, 8 kHz, mono, 16-bit PCM WAV to another.
 * Every test goes through the convert helper, which wraps byte arrays in QBuffers and hands back
 * the Result. The tests check each header field, compare samples with referenceDecode, skip stray
 * bytes between packets, keep the header in step with the frames written for damaged input, and
 * tell recordings from other files with isRecording.
 */
#include "SpeexRecording.h"
#include "SpeexToWav.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

QByteArray convert(const QByteArray &recording, SpeexToWav::Result *result = nullptr)
{
    // QBuffer needs a non-const QByteArray pointer, so the const input is copied before it is
    // wrapped.
    QByteArray in = recording;
    QBuffer input(&in);
    input.open(QIODevice::ReadOnly);
    QByteArray out;
    QBuffer output(&out);
    output.open(QIODevice::WriteOnly);
    const SpeexToWav::Result r = SpeexToWav::convert(input, output);
    if (result)
        *result = r;
    return out;
}

// Reads a little-endian field at a byte offset with no bounds check, so offset + 4 must lie within
// data.
quint32 le32(const QByteArray &data, int offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

quint16 le16(const QByteArray &data, int offset)
{
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

} // namespace

class TestSpeexToWav : public QObject
{
    Q_OBJECT

private slots:
    void emptyRecordingGivesBareHeader()
    {
        SpeexToWav::Result result;
        const QByteArray wav = convert(QByteArray(), &result);
        QVERIFY(result.ok);
        // An empty input still gives a full header, with a data size of 0 and a RIFF size of 36,
        // which is the file size minus the 8 bytes of the "RIFF" tag and size field.
        QCOMPARE(wav.size(), 44);
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(le32(wav, 4), 36u);
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(le32(wav, 16), 16u);
        QCOMPARE(le16(wav, 20), quint16(1));
        QCOMPARE(le16(wav, 22), quint16(1));
        QCOMPARE(le32(wav, 24), 8000u);
        // The byte rate is 8000 samples a second times 2 bytes a sample.
        QCOMPARE(le32(wav, 28), 16000u);
        QCOMPARE(le16(wav, 32), quint16(2));
        QCOMPARE(le16(wav, 34), quint16(16));
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        QCOMPARE(le32(wav, 40), 0u);
    }

    void samplesEqualReferenceDecode()
    {
        const SpeexRecording recording = encodeRecording(testSignal(250));
        QCOMPARE(recording.packets.size(), 250);
        for (const QByteArray &packet : recording.packets)
            QCOMPARE(packet.size(), 38);

        SpeexToWav::Result result;
        const QByteArray wav = convert(recording.routerFile(), &result);
        QCOMPARE(result.frames, 250);
        QCOMPARE(result.damagedPackets, 0);
        // Each frame decodes to 160 samples of 2 bytes, so 250 frames give 80000 data bytes after
        // the 44-byte header.
        QCOMPARE(wav.size(), 44 + 250 * 320);
        QCOMPARE(le32(wav, 40), 250u * 320u);
        QCOMPARE(le32(wav, 4), 250u * 320u + 36u);
        const QByteArray reference = referenceDecode(recording.packets);
        QCOMPARE(reference.size(), 250 * 320);
        // The WAV data must match the reference decode byte for byte, not just in size.
        QVERIFY(wav.mid(44) == reference);
        // Not silence: the decode really carries the signal.
        QVERIFY(reference.count('\0') < reference.size() / 4);
    }

    void bytesBetweenPacketsAreSkipped()
    {
        const SpeexRecording recording = encodeRecording(testSignal(20));
        QByteArray noisy("\x01\x02\xff", 3);
        for (const QByteArray &packet : recording.packets)
            noisy += QByteArray("\x00\x7f\x25", 3) + char(38) + packet;
        // Stray bytes before the first packet and before each length byte must leave the output
        // identical to the clean file.
        QCOMPARE(convert(noisy), convert(recording.routerFile()));
    }

    // Damaged recordings convert what they can; the header always matches what was written.
    void damagedRecordings_data()
    {
        QTest::addColumn<QByteArray>("recording");
        QTest::addColumn<int>("minFrames");
        const QByteArray good = encodeRecording(testSignal(40)).routerFile();
        // Taking 20 bytes off the end cuts into the 40th packet, so the first 39 must still
        // decode.
        QTest::newRow("last packet cut short") << good.left(good.size() - 20) << 39;
        // Each record is 39 bytes (a length byte and 38 packet bytes): 10 whole records plus one
        // lone length byte, so at least 10 frames.
        QTest::newRow("cut right after a length byte") << good.left(39 * 10 + 1) << 10;
        QTest::newRow("only length bytes") << QByteArray(500, char(38)) << 0;
        QTest::newRow("packets of ones") << QByteArray(char(38) + QByteArray(38, '\xff')).repeated(50) << 0;
        QTest::newRow("packets of zeros") << QByteArray(char(38) + QByteArray(38, '\0')).repeated(50) << 0;
        QByteArray flipped = good;
        for (qsizetype i = 5; i < flipped.size(); i += 17)
            flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
        QTest::newRow("flipped bits") << flipped << 0;
        QRandomGenerator random(20261214);
        QByteArray noise(64 * 1024, '\0');
        for (char &c : noise)
            c = static_cast<char>(random.bounded(256));
        QTest::newRow("random bytes") << noise << 0;
    }

    void damagedRecordings()
    {
        QFETCH(QByteArray, recording);
        QFETCH(int, minFrames);
        SpeexToWav::Result result;
        const QByteArray wav = convert(recording, &result);
        QVERIFY(result.ok);
        QVERIFY(result.frames >= minFrames);
        // Whatever damage was met, the file length, the data size and the RIFF size must all
        // follow result.frames at 320 bytes each.
        QCOMPARE(wav.size(), 44 + result.frames * 320);
        QCOMPARE(qint64(le32(wav, 40)), result.frames * 320);
        QCOMPARE(le32(wav, 4), le32(wav, 40) + 36);
    }

    // A file that is no recording (another sound format, text, noise) converts to noise or
    // silence; it is told apart, so that the player can say so instead of playing it.
    void whatIsARecording_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("recording");
        const SpeexRecording speech = encodeRecording(testSignal(40));
        const QByteArray good = speech.routerFile();
        QTest::newRow("recording") << good << true;
        QTest::newRow("last packet cut short") << good.left(good.size() - 20) << true;
        QByteArray noisy("\x01\x02\xff", 3);
        for (const QByteArray &packet : speech.packets)
            noisy += QByteArray("\x00\x7f\x25", 3) + char(38) + packet;
        QTest::newRow("stray bytes between packets") << noisy << true;
        // The header announces 32000 data bytes, and the loop adds 2 bytes in each of 16000
        // rounds, so the header matches the body.
        QByteArray wave = SpeexToWav::wavHeader(32000);
        for (int i = 0; i < 16000; ++i)
            wave += QByteArray::number(i % 97).left(1) + char(i % 251);
        QTest::newRow("a wave file") << wave << false;
        QTest::newRow("text") << QByteArray("This is no recording at all.\n").repeated(400) << false;
        QRandomGenerator random(20261216);
        QByteArray noise(64 * 1024, '\0');
        for (char &c : noise)
            c = static_cast<char>(random.bounded(256));
        QTest::newRow("random bytes") << noise << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void whatIsARecording()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, recording);
        SpeexToWav::Result result;
        convert(file, &result);
        QVERIFY(result.ok);
        // Conversion succeeds on every row; only isRecording, given the input size, separates real
        // recordings from other files.
        QCOMPARE(result.isRecording(file.size()), recording);
    }
};

QTEST_GUILESS_MAIN(TestSpeexToWav)
#include "tst_speextowav.moc"
