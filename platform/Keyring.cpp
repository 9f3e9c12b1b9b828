#include "Keyring.h"

#include "KeyringPlugin.h"
#include "Plugins.h"

#include <QMutex>

#include <atomic>

namespace quorvel {

namespace {

std::atomic<Keyring *> g_installed{nullptr};

// The secret service lives in the keyring plugin, loaded at the first request. Without the
// plugin every request fails as "unavailable" with the plugin's reason; nothing is kept elsewhere.
class PluggedKeyring final : public Keyring
{
public:
    Result<QString> readPassword(const QString &service, const QString &account) override
    {
        Error missing;
        Keyring *keyring = secretService(missing);
        return keyring ? keyring->readPassword(service, account) : Result<QString>(missing);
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
    Keyring *secretService(Error &missing)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_keyring) {
            QString error;
            if (KeyringPlugin *plugin = Plugins::load<KeyringPlugin>(QStringLiteral("keyring"), &error))
                // Kept to the end: its code is the plugin's, which stays loaded as long.
                m_keyring = plugin->createSecretService(30000).release();
            else
                missing = Error{Unavailable, error};
        }
        return m_keyring;
    }

    QMutex m_mutex;
    Keyring *m_keyring = nullptr;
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
