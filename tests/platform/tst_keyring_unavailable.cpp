/*
 * Checks that, with no session bus, the secret-service keyring fails a write with Unavailable or
 * Failed. The failure must carry a message that is not empty and does not contain the password. A
 * read must fail as well. The test then searches the sandbox directory and requires that no file
 * holds the password text.
 */
#include "KeyringPlugin.h"
#include "Plugins.h"

#include <QProcess>
#include <QTest>

#include <memory>

using namespace quorvel;

// Runs without any session bus: no secret service can answer, and nothing may be kept
// anywhere else instead.
class TestKeyringUnavailable : public QObject
{
    Q_OBJECT

private slots:
    void failsClearlyAndWritesNothing()
    {
        KeyringPlugin *plugin = Plugins::load<KeyringPlugin>(QStringLiteral("keyring"));
        QVERIFY(plugin);
        const std::unique_ptr<Keyring> secretService = plugin->createSecretService(10000);
        Keyring &keyring = *secretService;
        const QString service = QStringLiteral("Quorvel.Profile.no-bus");
        const QString account = QStringLiteral("Fritz!Box Pass");
        const auto written = keyring.writePassword(service, account, QStringLiteral("do-not-keep-me"));
        QVERIFY(!written);
        // Both codes are accepted, since either can describe a keyring that cannot be reached.
        QVERIFY(written.code() == Keyring::Unavailable || written.code() == Keyring::Failed);
        QVERIFY(!written.message().isEmpty());
        QVERIFY(!written.message().contains(QStringLiteral("do-not-keep-me")));
        QVERIFY(!keyring.readPassword(service, account));

        // No plain-text fallback file in the sandbox.
        const QByteArray sandbox = qgetenv("QUORVEL_TEST_SANDBOX");
        // The sandbox variable must be set, so an unset one fails the test instead of searching
        // nothing.
        QVERIFY(!sandbox.isEmpty());
        QProcess grep;
        // grep -rl prints the name of every file under the sandbox that contains the password
        // text.
        grep.start(QStringLiteral("grep"), {QStringLiteral("-rl"), QStringLiteral("do-not-keep-me"),
                                            QString::fromLocal8Bit(sandbox)});
        QVERIFY(grep.waitForFinished(quorvel::test::hangMs));
        // Empty output means no file under the sandbox contains it.
        QCOMPARE(grep.readAllStandardOutput(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestKeyringUnavailable)
#include "tst_keyring_unavailable.moc"
