#include "KeyringPlugin.h"
#include "Plugins.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTest>

#include <memory>

using namespace quorvel;

namespace {

// A secret as the Secret Service passes it: (session, parameters, value, content type).
struct Secret
{
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument &operator<<(QDBusArgument &argument, const Secret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Secret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(Secret)

namespace {

int g_prompts = 0;
QtMessageHandler g_previous = nullptr;

// The keyring says in its log each time it asks the user to open a locked keyring.
void countPrompts(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("asking to open it")))
        ++g_prompts;
    if (g_previous)
        g_previous(type, context, message);
}

QDBusMessage secrets(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
}

QDBusMessage service(const QString &method, const QVariantList &arguments)
{
    return secrets(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"), method,
        arguments);
}

} // namespace

// A locked keyring on the test's private bus, as a desktop has it after the screen was locked:
// nobody can answer its prompt here, so every prompt ends as a refusal, as if Cancel was pressed.
class TestKeyringLocked : public QObject
{
    Q_OBJECT

    const QString m_account = QStringLiteral("Fritz!Box Pass");
    const QString m_service = QStringLiteral("Quorvel.Profile.locked");
    QString m_collection;

    bool lock()
    {
        const QDBusMessage locked
            = service(QStringLiteral("Lock"), { QVariant::fromValue(QList<QDBusObjectPath>{ QDBusObjectPath(m_collection) }) });
        return locked.type() == QDBusMessage::ReplyMessage;
    }

    bool isLocked()
    {
        const QDBusMessage answer = secrets(m_collection, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"), { QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked") });
        return answer.type() == QDBusMessage::ReplyMessage
            && qdbus_cast<QDBusVariant>(answer.arguments().value(0)).variant().toBool();
    }

    // Opens the keyring the way the desktop's own keyring manager does, with its password.
    bool unlockWithPassword()
    {
        const QDBusMessage opened = service(QStringLiteral("OpenSession"),
            { QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString())) });
        if (opened.type() != QDBusMessage::ReplyMessage)
            return false;
        const Secret secret{ qdbus_cast<QDBusObjectPath>(opened.arguments().value(1)), {}, QByteArrayLiteral("quorvel-test"),
            QStringLiteral("text/plain") };
        const QDBusMessage unlocked = secrets(QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
            QStringLiteral("UnlockWithMasterPassword"),
            { QVariant::fromValue(QDBusObjectPath(m_collection)), QVariant::fromValue(secret) });
        return unlocked.type() == QDBusMessage::ReplyMessage;
    }

private slots:
    void initTestCase()
    {
        qDBusRegisterMetaType<Secret>();
        g_previous = qInstallMessageHandler(countPrompts);
        const QDBusMessage alias = service(QStringLiteral("ReadAlias"), { QStringLiteral("default") });
        QCOMPARE(alias.type(), QDBusMessage::ReplyMessage);
        m_collection = qdbus_cast<QDBusObjectPath>(alias.arguments().value(0)).path();
        QVERIFY(!m_collection.isEmpty() && m_collection != QLatin1String("/"));
    }

    void cleanupTestCase() { qInstallMessageHandler(g_previous); }

    // The keyring plugin on its own, and the program's keyring, which reads open items over a
    // session of its own and leaves a locked keyring to the plugin.
    void asksOnceThenSaysRefused_data()
    {
        QTest::addColumn<bool>("program");
        QTest::newRow("keyring plugin") << false;
        QTest::newRow("program") << true;
    }
    void asksOnceThenSaysRefused()
    {
        QFETCH(bool, program);
        KeyringPlugin *plugin = Plugins::load<KeyringPlugin>(QStringLiteral("keyring"));
        QVERIFY(plugin);
        const std::unique_ptr<Keyring> owned = plugin->createSecretService(10000);
        Keyring *keyring = program ? &Keyring::shared() : owned.get();
        QVERIFY(keyring->writePassword(m_service, m_account, QStringLiteral("stored-secret")));
        QVERIFY(lock());
        QVERIFY(isLocked());
        g_prompts = 0;

        // The first read asks; the refusal is said as such, not as a missing password.
        const auto first = keyring->readPassword(m_service, m_account);
        QVERIFY(!first);
        QCOMPARE(first.code(), int(Keyring::Refused));
        QCOMPARE(g_prompts, 1);

        // Every later read, write or delete of this run is refused without asking again.
        for (int read = 0; read < 3; ++read)
            QCOMPARE(keyring->readPassword(m_service, m_account).code(), int(Keyring::Refused));
        QCOMPARE(keyring->writePassword(QStringLiteral("Quorvel.FTPPass.locked"), m_account, QStringLiteral("new")).code(),
            int(Keyring::Refused));
        QCOMPARE(keyring->deletePassword(m_service, m_account).code(), int(Keyring::Refused));
        QCOMPARE(g_prompts, 1);
        QVERIFY(isLocked());

        // A missing item in a locked keyring is missing: nothing to open for it.
        QCOMPARE(keyring->readPassword(QStringLiteral("Quorvel.Profile.none"), m_account).code(), int(Keyring::NotFound));
        QCOMPARE(g_prompts, 1);

        // Asked to try again (Check connection): one more prompt, refused again.
        keyring->askAgain();
        QCOMPARE(keyring->readPassword(m_service, m_account).code(), int(Keyring::Refused));
        QCOMPARE(g_prompts, 2);
        QCOMPARE(keyring->readPassword(m_service, m_account).code(), int(Keyring::Refused));
        QCOMPARE(g_prompts, 2);

        // Opened elsewhere meanwhile: the password is read without any prompt.
        QVERIFY(unlockWithPassword());
        QVERIFY(!isLocked());
        QCOMPARE(keyring->readPassword(m_service, m_account).valueOr({}), QStringLiteral("stored-secret"));
        QCOMPARE(g_prompts, 2);
        QVERIFY(keyring->deletePassword(m_service, m_account));
    }
};

QTEST_GUILESS_MAIN(TestKeyringLocked)
#include "tst_keyring_locked.moc"
