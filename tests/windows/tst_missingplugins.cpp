// Printing, sound, the router's storage and the keyring with their plugins missing, or with a wrong file in a
// plugin's place: each use fails with a message that names the file and says why, and nothing
// crashes. The program's plugin folder is an empty one of the test's own.
#include "DefaultAudioSink.h"
#include "FTPClient.h"
#include "Keyring.h"
#include "LocalizedStrings.h"
#include "MemoPrinting.h"
#include "Plugins.h"
#include "VoicemailPlayer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {

enum class Use { Print, Play, Mute, Storage, Password };

} // namespace

class TestMissingPlugins : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        QVERIFY(m_plugins.isValid());
        QVERIFY(m_files.isValid());
        // Where the built plugins are, before the program is pointed elsewhere.
        const QString built = Plugins::filePath(QStringLiteral("print"));
        QVERIFY2(QFile::exists(built), qPrintable(built));
        qputenv("QUORVEL_PLUGINS", m_plugins.path().toLocal8Bit());
        QCOMPARE(Plugins::folder(), m_plugins.path());
        // A plugin in the sound plugin's place that is not the sound plugin.
        QVERIFY(QFile::copy(built, m_plugins.filePath(QStringLiteral("libquorvel_sound.so"))));
        QFile message(m_files.filePath(QStringLiteral("message.wav")));
        QVERIFY(message.open(QIODevice::WriteOnly) && message.write(QByteArray("RIFF") + QByteArray(60, '\0')) > 0);
    }

    void eachUseSaysWhy_data()
    {
        QTest::addColumn<Use>("use");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        const QString missing = QStringLiteral("the file is missing.");
        const QString wrong = QStringLiteral("the file is not this module.");
        QTest::newRow("printing") << Use::Print << QStringLiteral("libquorvel_print.so") << missing;
        QTest::newRow("playing a message") << Use::Play << QStringLiteral("libquorvel_sound.so") << wrong;
        QTest::newRow("muting the output") << Use::Mute << QStringLiteral("libquorvel_sound.so") << wrong;
        QTest::newRow("the router's storage") << Use::Storage << QStringLiteral("libquorvel_storage.so") << missing;
        QTest::newRow("a password") << Use::Password << QStringLiteral("libquorvel_keyring.so") << missing;
    }

    void eachUseSaysWhy()
    {
        QFETCH(Use, use);
        QFETCH(QString, file);
        QFETCH(QString, reason);
        QString error;
        switch (use) {
        case Use::Print: {
            const QString pdf = m_files.filePath(QStringLiteral("memos.pdf"));
            QVERIFY(!MemoPrinting::printHTMLToPdf(QStringLiteral("<p>memo</p>"), pdf, &error));
            QVERIFY(!QFile::exists(pdf));
            break;
        }
        case Use::Play: {
            MediaVoicemailPlayer player;
            QSignalSpy loaded(&player, &VoicemailPlayer::loadFinished);
            QSignalSpy failed(&player, &VoicemailPlayer::playFailed);
            // The file is there, so it can still be saved; playing it says why not.
            player.load(m_files.filePath(QStringLiteral("message.wav")));
            QCOMPARE(loaded.size(), 1);
            QVERIFY(loaded.first().at(0).toBool());
            player.play();
            QCOMPARE(failed.size(), 1);
            QVERIFY(!player.isPlaying());
            error = failed.first().at(0).toString();
            break;
        }
        case Use::Mute: {
            const Result<bool> muted = DefaultAudioSink::isMuted();
            QCOMPARE(muted.code(), int(DefaultAudioSink::RequestFailed));
            QVERIFY(!DefaultAudioSink::setMuted(true));
            error = muted.message();
            break;
        }
        case Use::Storage: {
            FTPClientSettings settings;
            settings.host = QStringLiteral("127.0.0.1:9");
            settings.user = QStringLiteral("ftpuser");
            settings.password = QStringLiteral("secret");
            FTPClient client(settings);
            QVERIFY(!client.connect());
            QVERIFY(client.failureReason() != FTPFailureNone);
            error = client.errorText();
            break;
        }
        case Use::Password: {
            // Nothing is stored anywhere else instead.
            const QString service = QStringLiteral("Quorvel.Profile.missing-plugin");
            const QString account = QStringLiteral("Fritz!Box Pass");
            QCOMPARE(Keyring::shared().writePassword(service, account, QStringLiteral("secret")).code(),
                int(Keyring::Unavailable));
            const Result<QString> read = Keyring::shared().readPassword(service, account);
            QCOMPARE(read.code(), int(Keyring::Unavailable));
            error = read.message();
            break;
        }
        }
        QVERIFY2(error.startsWith(QStringLiteral("Quorvel's module ") + m_plugins.filePath(file)
                     + QStringLiteral(" cannot be loaded: ")),
            qPrintable(error));
        QVERIFY2(error.endsWith(reason), qPrintable(error));
    }

private:
    QTemporaryDir m_plugins;
    QTemporaryDir m_files;
};

QTEST_MAIN(TestMissingPlugins)
#include "tst_missingplugins.moc"
