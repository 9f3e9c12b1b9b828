// The real message player (the sound plugin, Qt Multimedia, the sound server) on a machine without
// sound and with a silent one: without an output the user is told so, with PulseAudio's null
// output one play and one stop go through. Never a crash or a hang.
#include "LocalizedStrings.h"
#include "PulseServer.h"
#include "VoicemailPlayer.h"

#include <QDataStream>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>
#include <optional>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// A message as the storage's conversion writes it: 8 kHz, mono, 16 bit; three seconds of a tone,
// long enough that the stop comes before its end.
bool writeMessage(const QString &path)
{
    constexpr int rate = 8000;
    constexpr int samples = rate * 3;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    for (int i = 0; i < samples; ++i)
        out << qint16(std::lround(8000 * std::sin(2 * std::numbers::pi * 440 * i / rate)));
    return out.status() == QDataStream::Ok;
}

enum class Sound { NoServer, ServerWithoutOutput, NullOutput };

} // namespace

class TestVoicemailPlayback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        QVERIFY(m_dir.isValid());
        m_message = m_dir.filePath(QStringLiteral("message.wav"));
        QVERIFY(writeMessage(m_message));
        // The sealed environment has no sound server; none may come from the machine's.
        qunsetenv("PULSE_SERVER");
    }

    // The null output comes last: Qt's sound-server client, once connected, stays with its server.
    void playAndStop_data()
    {
        QTest::addColumn<Sound>("sound");
        QTest::newRow("no sound server") << Sound::NoServer;
        QTest::newRow("a sound server without an output") << Sound::ServerWithoutOutput;
        QTest::newRow("PulseAudio's null output") << Sound::NullOutput;
    }

    void playAndStop()
    {
        QFETCH(Sound, sound);
        std::optional<PulseServer> server;
        if (sound != Sound::NoServer) {
            server.emplace(sound == Sound::NullOutput);
            if (!server->error().isEmpty())
                QSKIP(qPrintable(server->error()));
        }

        MediaVoicemailPlayer player;
        QSignalSpy loaded(&player, &VoicemailPlayer::loadFinished);
        QSignalSpy playing(&player, &VoicemailPlayer::playingChanged);
        QSignalSpy failed(&player, &VoicemailPlayer::playFailed);
        player.load(m_message);
        // Bounds catch a hang only; the first player takes a second or two to set up.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 60000);
        // Loaded either way: without sound the message can still be saved.
        QVERIFY2(loaded.first().at(0).toBool(), qPrintable(loaded.first().at(1).toString()));

        player.play();
        if (sound != Sound::NullOutput) {
            QCOMPARE(failed.size(), 1);
            QCOMPARE(failed.first().at(0).toString(), QStringLiteral("No sound output is available."));
            QTest::qWait(200);
            QVERIFY(!player.isPlaying());
            QVERIFY(playing.isEmpty());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 60000);
        QVERIFY(failed.isEmpty());
        QCOMPARE(playing.last().at(0).toBool(), true);
        player.pause();
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), quorvel::test::hangMs);
        QCOMPARE(playing.last().at(0).toBool(), false);
        QVERIFY(failed.isEmpty());
    }

private:
    QTemporaryDir m_dir;
    QString m_message;
};

QTEST_MAIN(TestVoicemailPlayback)
#include "tst_voicemailplayback.moc"
