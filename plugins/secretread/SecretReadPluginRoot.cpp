// The secret-read plugin: an open item of the secret service read without QtKeychain.
#include "KeyringPlugin.h"
#include "SecretServiceRead.h"

namespace quorvel {

class SecretReadPluginRoot final : public QObject, public SecretReaderPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuorvelSecretReaderPlugin_iid)
    Q_INTERFACES(quorvel::SecretReaderPlugin)

public:
    Result<QString> readOpenPassword(
        const QString &service, const QString &account, int timeoutMs, bool *storedNowhere) override
    {
        return SecretServiceRead::readOpenPassword(service, account, timeoutMs, storedNowhere);
    }
};

} // namespace quorvel

#include "SecretReadPluginRoot.moc"
