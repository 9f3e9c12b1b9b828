#pragma once

#include "Result.h"

#include <QString>

namespace quorvel {

// Generic passwords kept by the desktop's secret service, addressed by service and account.
// Calls are synchronous and may be made from any thread. There is deliberately no plain-text
// fallback: when no secret service answers, the call fails and nothing is written elsewhere.
class Keyring
{
public:
    enum ErrorCode {
        NotFound = 1,    // no item under that service and account
        Unavailable = 2, // no secret service answered, or it refused access
        Failed = 3,      // any other failure
        Refused = 4,     // the item is in a locked keyring that was not opened when asked
    };

    virtual ~Keyring() = default;

    virtual Result<QString> readPassword(const QString &service, const QString &account) = 0;
    // Stores the password as UTF-8, replacing an existing item.
    virtual Result<void> writePassword(const QString &service, const QString &account,
                                       const QString &password) = 0;
    // Deleting an item that does not exist succeeds.
    virtual Result<void> deletePassword(const QString &service, const QString &account) = 0;

    // A locked keyring is asked to open once; after a refusal, items in it are refused without
    // asking again until this is called (the user asks to try again).
    virtual void askAgain() {}

    // The keyring the program uses: the secret service unless another was installed.
    static Keyring &shared();
    // Installs a keyring (a test double); nullptr returns to the secret service. The caller
    // keeps ownership and must keep it alive while installed.
    static void setShared(Keyring *keyring);
};

} // namespace quorvel
