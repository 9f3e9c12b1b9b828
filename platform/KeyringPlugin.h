#pragma once

#include "Keyring.h"

#include <QObject>

#include <memory>

namespace quorvel {

// The keyring plugin: the desktop's secret service through QtKeychain. It is loaded at the first
// password read or write, so that QtKeychain and the secret service's client library are not
// loaded before the program needs a password.
class KeyringPlugin
{
public:
    virtual ~KeyringPlugin() = default;

    // A keyring on the secret service; one request waits at most timeoutMs for its answer.
    virtual std::unique_ptr<Keyring> createSecretService(int timeoutMs) = 0;
};

} // namespace quorvel

#define QuorvelKeyringPlugin_iid "org.quorvel.Quorvel.KeyringPlugin/1"
Q_DECLARE_INTERFACE(quorvel::KeyringPlugin, QuorvelKeyringPlugin_iid)

namespace quorvel {

// The secret-read plugin: reads a password that the secret service holds open, through an
// encrypted session of its own over the session bus, without QtKeychain and the secret service's
// client library. A start reads its router password this way; everything else (a locked
// keyring, writing, deleting, a keyring that is no secret service) goes to the keyring plugin.
class SecretReaderPlugin
{
public:
    virtual ~SecretReaderPlugin() = default;

    // The password stored for service and account. NotFound when the secret service holds no
    // such item open: none, only locked ones, or no secret service on the bus (the keyring plugin
    // then asks to open it, or looks where it keeps passwords otherwise); storedNowhere (when
    // given) then says whether the service answered that it holds no such item at all, open or
    // locked. Unavailable when the service did not answer in timeoutMs or offers no encrypted
    // session; Failed when its answer cannot be read.
    virtual Result<QString> readOpenPassword(const QString &service, const QString &account, int timeoutMs,
        bool *storedNowhere = nullptr) = 0;
};

} // namespace quorvel

#define QuorvelSecretReaderPlugin_iid "org.quorvel.Quorvel.SecretReaderPlugin/1"
Q_DECLARE_INTERFACE(quorvel::SecretReaderPlugin, QuorvelSecretReaderPlugin_iid)
