// The keyring plugin: the desktop's secret service, loaded at the first password read or write.
#include "KeyringPlugin.h"
#include "SecretServiceKeyring.h"

namespace quorvel {

class KeyringPluginRoot final : public QObject, public KeyringPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuorvelKeyringPlugin_iid)
    Q_INTERFACES(quorvel::KeyringPlugin)

public:
    std::unique_ptr<Keyring> createSecretService(int timeoutMs) override
    {
        return std::make_unique<SecretServiceKeyring>(timeoutMs);
    }
};

} // namespace quorvel

#include "KeyringPluginRoot.moc"
