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
