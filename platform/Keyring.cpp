#include "Keyring.h"

#include "KeyringPlugin.h"
#include "Plugins.h"

#include <QLoggingCategory>
#include <QMutex>

#include <atomic>

// When a password read ends (start-up measurements); off unless asked for.
Q_LOGGING_CATEGORY(lcKeyringReads, "quorvel.keyring.reads", QtInfoMsg)

namespace quorvel {

namespace {

std::atomic<Keyring *> g_installed{nullptr};

// The secret service lives in the keyring plugin, loaded at the first request. Without the
// plugin every request fails as "unavailable" with the plugin's reason; nothing is kept elsewhere.
// Whether QtKeychain keeps passwords in a store of its own choice rather than in the secret
// service: on KDE's desktops it prefers KWallet's own interface.
bool keychainLooksElsewhere()
{
    static const bool elsewhere
        = qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"), Qt::CaseInsensitive)
        || qEnvironmentVariable("DESKTOP_SESSION").contains(QLatin1String("kde"), Qt::CaseInsensitive);
    return elsewhere;
}

class PluggedKeyring final : public Keyring
{
public:
    Result<QString> readPassword(const QString &service, const QString &account) override
    {
        auto read = readPasswordFromKeyring(service, account);
        qCDebug(lcKeyringReads) << "keyring read done:" << (read ? "a password" : "none");
        return read;
    }

    Result<void> writePassword(const QString &service, const QString &account, const QString &password) override
    {
        Error missing;
        Keyring *keyring = secretService(missing);
        return keyring ? keyring->writePassword(service, account, password) : Result<void>(missing);
    }

    Result<void> deletePassword(const QString &service, const QString &account) override
    {
        Error missing;
        Keyring *keyring = secretService(missing);
        return keyring ? keyring->deletePassword(service, account) : Result<void>(missing);
    }

    void askAgain() override
    {
        Error missing;
        if (Keyring *keyring = secretService(missing))
            keyring->askAgain();
    }

private:
    static constexpr int kTimeoutMs = 30000;

    Result<QString> readPasswordFromKeyring(const QString &service, const QString &account)
    {
        // An open item is read over an encrypted session of the program's own, which needs
        // neither QtKeychain nor the secret service's client library: a start reads the router
        // password that way. The keyring plugin has the rest: a locked keyring, which it asks to
        // open, and a keyring that is no secret service. A password the service answered it does
        // not hold is not there for the plugin either.
        if (SecretReaderPlugin *reader = secretReader()) {
            bool storedNowhere = false;
            auto read = reader->readOpenPassword(service, account, kTimeoutMs, &storedNowhere);
            if (read || read.error().code != NotFound || (storedNowhere && !keychainLooksElsewhere()))
                return read;
        }
        Error missing;
        Keyring *keyring = secretService(missing);
        return keyring ? keyring->readPassword(service, account) : Result<QString>(missing);
    }

    SecretReaderPlugin *secretReader()
    {
        QMutexLocker lock(&m_mutex);
        if (!m_readerLooked) {
            m_readerLooked = true;
            m_reader = Plugins::load<SecretReaderPlugin>(QStringLiteral("secretread"));
        }
        return m_reader;
    }

    Keyring *secretService(Error &missing)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_keyring) {
            QString error;
            if (KeyringPlugin *plugin = Plugins::load<KeyringPlugin>(QStringLiteral("keyring"), &error))
                // Kept to the end: its code is the plugin's, which stays loaded as long.
                m_keyring = plugin->createSecretService(kTimeoutMs).release();
            else
                missing = Error{Unavailable, error};
        }
        return m_keyring;
    }

    QMutex m_mutex;
    Keyring *m_keyring = nullptr;
    SecretReaderPlugin *m_reader = nullptr;
    bool m_readerLooked = false;
};

} // namespace

Keyring &Keyring::shared()
{
    if (Keyring *installed = g_installed.load())
        return *installed;
    static PluggedKeyring secretService;
    return secretService;
}

void Keyring::setShared(Keyring *keyring)
{
    g_installed.store(keyring);
}

} // namespace quorvel
