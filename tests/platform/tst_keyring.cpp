/*
 * Runs each keyring check against three implementations picked by the "kind" data column: the
 * secret-service client made by the keyring plugin, a wrapper over the program's shared keyring,
 * and the in-memory double. make() turns a kind into a fresh implementation, and kinds() supplies
 * the rows for every data-driven test here except the session-read one. Each test derives its
 * service names from the kind, so the rows never touch each other's items. The session-read test
 * pairs the keyring plugin as writer with a separate secret-reader plugin as reader, and the last
 * test uses the double alone.
 */
#include "KeyringPlugin.h"
#include "MemoryKeyring.h"
#include "Plugins.h"

#include <QTest>
#include <QThread>

#include <memory>

using namespace quorvel;

namespace {

// The program's keyring as it is shared (not owned): open items read over the program's own
// encrypted session, the rest through the keyring plugin.
class SharedKeyring final : public Keyring
{
public:
    // Each override only forwards to Keyring::shared(), so the wrapper holds no state of its own
    // and reaches whatever store the shared keyring uses.
    Result<QString> readPassword(const QString &service, const QString &account) override
    {
        return Keyring::shared().readPassword(service, account);
    }
    Result<void> writePassword(const QString &service, const QString &account, const QString &password) override
    {
        return Keyring::shared().writePassword(service, account, password);
    }
    Result<void> deletePassword(const QString &service, const QString &account) override
    {
        return Keyring::shared().deletePassword(service, account);
    }
};

} // namespace

// Runs the same checks against the secret service on the test's private bus and against the
// in-memory double, so that the double behaves like the real thing.
class TestKeyring : public QObject
{
    Q_OBJECT

private:
    // Any kind other than the two named ones yields the memory double; a null result is caught by
    // each test's QVERIFY(keyring) rather than here.
    std::unique_ptr<Keyring> make(const QString &kind)
    {
        if (kind == QLatin1String("secret-service")) {
            // The program's own way to it: the keyring plugin.
            KeyringPlugin *plugin = Plugins::load<KeyringPlugin>(QStringLiteral("keyring"));
            // A plugin that fails to load gives null instead of a keyring, which fails the calling
            // test.
            return plugin ? plugin->createSecretService(10000) : nullptr;
        }
        if (kind == QLatin1String("program"))
            return std::make_unique<SharedKeyring>();
        return std::make_unique<MemoryKeyring>();
    }

    // Shared by the _data slots so each test body runs once per kind; each row name is also the
    // kind string that make() receives.
    void kinds()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("secret-service") << QStringLiteral("secret-service");
        QTest::newRow("program") << QStringLiteral("program");
        QTest::newRow("memory") << QStringLiteral("memory");
    }

    // One account for every test; only the service name varies between tests and kinds.
    const QString m_account = QStringLiteral("Fritz!Box Pass");

private slots:
    void writeReadReplaceDelete_data() { kinds(); }
    void writeReadReplaceDelete()
    {
        QFETCH(QString, kind);
        auto keyring = make(kind);
        QVERIFY(keyring);
        // The kind suffix gives each row its own item, so a leftover from one row cannot be read
        // by another.
        const QString service = QStringLiteral("Quorvel.Profile.test-") + kind;

        // A fresh item must read as a failure with NotFound, not as a successful empty string.
        const auto missing = keyring->readPassword(service, m_account);
        QVERIFY(!missing);
        QCOMPARE(missing.code(), int(Keyring::NotFound));

        // Non-ASCII characters check that the text survives the round trip without losing its
        // encoding.
        const auto written = keyring->writePassword(service, m_account, QStringLiteral("pässwört €"));
        QVERIFY2(written, qPrintable(written.message()));
        QCOMPARE(keyring->readPassword(service, m_account).valueOr({}), QStringLiteral("pässwört €"));

        // A second write to the same service and account replaces the value rather than adding a
        // second item.
        QVERIFY(keyring->writePassword(service, m_account, QStringLiteral("second")));
        QCOMPARE(keyring->readPassword(service, m_account).valueOr({}), QStringLiteral("second"));

        // An empty password is kept as an empty item, not as a missing one.
        QVERIFY(keyring->writePassword(service, m_account, QString()));
        const auto empty = keyring->readPassword(service, m_account);
        QVERIFY(empty);
        QCOMPARE(empty.value(), QString());

        // The second delete of an item that is already gone must still succeed, so deleting is
        // idempotent.
        QVERIFY(keyring->deletePassword(service, m_account));
        QCOMPARE(keyring->readPassword(service, m_account).code(), int(Keyring::NotFound));
        QVERIFY(keyring->deletePassword(service, m_account));
    }

    void servicesAreSeparate_data() { kinds(); }
    void servicesAreSeparate()
    {
        QFETCH(QString, kind);
        auto keyring = make(kind);
        QVERIFY(keyring);
        // Two services with the same account; deleting a must leave b's value in place.
        const QString a = QStringLiteral("Quorvel.RemotePass.sep-a-") + kind;
        const QString b = QStringLiteral("Quorvel.RemotePass.sep-b-") + kind;
        QVERIFY(keyring->writePassword(a, m_account, QStringLiteral("one")));
        QVERIFY(keyring->writePassword(b, m_account, QStringLiteral("two")));
        QCOMPARE(keyring->readPassword(a, m_account).valueOr({}), QStringLiteral("one"));
        QCOMPARE(keyring->readPassword(b, m_account).valueOr({}), QStringLiteral("two"));
        QVERIFY(keyring->deletePassword(a, m_account));
        QCOMPARE(keyring->readPassword(b, m_account).valueOr({}), QStringLiteral("two"));
        QVERIFY(keyring->deletePassword(b, m_account));
    }

    // Router requests read passwords on their own threads, which have no event loop running.
    void usableFromWorkerThreads_data() { kinds(); }
    void usableFromWorkerThreads()
    {
        QFETCH(QString, kind);
        auto keyring = make(kind);
        QVERIFY(keyring);
        // Failures are counted in an atomic instead of with QVERIFY inside the threads, and the
        // count is checked once all four threads are joined.
        QList<QThread *> threads;
        QAtomicInt failures = 0;
        for (int t = 0; t < 4; ++t) {
            // Everything is captured by reference except t, which is copied so each thread keeps
            // its own index and its own service name.
            threads.append(QThread::create([&, t] {
                const QString service = QStringLiteral("Quorvel.FTPPass.thread-%1-%2").arg(kind).arg(t);
                const QString password = QStringLiteral("secret-%1").arg(t);
                if (!keyring->writePassword(service, m_account, password))
                    failures.ref();
                if (keyring->readPassword(service, m_account).valueOr({}) != password)
                    failures.ref();
                if (!keyring->deletePassword(service, m_account))
                    failures.ref();
            }));
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            // Each thread gets up to 30 seconds; a thread still running fails the test, and each
            // finished thread is deleted after its wait.
            QVERIFY(thread->wait(30000));
            delete thread;
        }
        QCOMPARE(failures.loadRelaxed(), 0);
    }

    // What the keyring plugin stored comes back whole through the encrypted session, whatever
    // its length against the cipher's 16-byte blocks (the padding) and whatever its characters.
    void openItemsReadOverEncryptedSession_data()
    {
        // The 15-, 16- and 17-byte rows sit just below, on and just above one block, and the
        // non-ASCII row encodes to more bytes than it has characters.
        QTest::addColumn<QString>("password");
        QTest::newRow("empty") << QString();
        QTest::newRow("one byte") << QStringLiteral("x");
        QTest::newRow("15 bytes") << QStringLiteral("abcdefghijklmno");
        QTest::newRow("16 bytes") << QStringLiteral("abcdefghijklmnop");
        QTest::newRow("17 bytes") << QStringLiteral("abcdefghijklmnopq");
        QTest::newRow("32 bytes") << QString(32, QLatin1Char('z'));
        QTest::newRow("non-ASCII") << QStringLiteral("pässwört € 密码");
        QTest::newRow("long") << QString(300, QLatin1Char('#'));
    }
    void openItemsReadOverEncryptedSession()
    {
        QFETCH(QString, password);
        KeyringPlugin *plugin = Plugins::load<KeyringPlugin>(QStringLiteral("keyring"));
        QString error;
        // The error string is filled when loading fails, so the failure message below says why.
        SecretReaderPlugin *reader = Plugins::load<SecretReaderPlugin>(QStringLiteral("secretread"), &error);
        QVERIFY(plugin);
        QVERIFY2(reader, qPrintable(error));
        auto keyring = plugin->createSecretService(10000);
        const QString service = QStringLiteral("Quorvel.Profile.session-read");
        // A read of an item that does not exist must give NotFound and must set storedNowhere to
        // true.
        bool storedNowhere = false;
        QCOMPARE(reader->readOpenPassword(service, m_account, 10000, &storedNowhere).code(), int(Keyring::NotFound));
        QVERIFY(storedNowhere);
        QVERIFY(keyring->writePassword(service, m_account, password));
        // The storedNowhere pointer is left out here, so it is optional.
        const auto read = reader->readOpenPassword(service, m_account, 10000);
        QVERIFY2(read, qPrintable(read.message()));
        QCOMPARE(read.value(), password);
        QVERIFY(keyring->deletePassword(service, m_account));
        QCOMPARE(reader->readOpenPassword(service, m_account, 10000).code(), int(Keyring::NotFound));
    }

    // With setAvailable(false), a write must fail with Unavailable, and items() shows that nothing
    // was stored.
    void memoryDoubleCanActUnavailable()
    {
        MemoryKeyring keyring;
        keyring.setAvailable(false);
        QCOMPARE(keyring.writePassword(QStringLiteral("s"), m_account, QStringLiteral("p")).code(),
                 int(Keyring::Unavailable));
        QVERIFY(keyring.items().isEmpty());
    }
};

// QTEST_GUILESS_MAIN starts a QCoreApplication without a GUI, which is enough for the worker
// threads and the plugins.
QTEST_GUILESS_MAIN(TestKeyring)
#include "tst_keyring.moc"
