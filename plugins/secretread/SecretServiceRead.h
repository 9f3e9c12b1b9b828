#pragma once

#include "Keyring.h"

namespace quorvel {

// Reads an open item of the secret service over the session bus, through an encrypted session
// (Diffie-Hellman, AES) of its own; see SecretReaderPlugin.
namespace SecretServiceRead {

Result<QString> readOpenPassword(const QString &service, const QString &account, int timeoutMs, bool *storedNowhere);

} // namespace SecretServiceRead

} // namespace quorvel
