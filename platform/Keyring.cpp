#include "Keyring.h"

#include "SecretServiceKeyring.h"

#include <atomic>

namespace quorvel {

namespace {

std::atomic<Keyring *> g_installed{nullptr};

} // namespace

Keyring &Keyring::shared()
{
    if (Keyring *installed = g_installed.load())
        return *installed;
    static SecretServiceKeyring secretService;
    return secretService;
}

void Keyring::setShared(Keyring *keyring)
{
    g_installed.store(keyring);
}

} // namespace quorvel
