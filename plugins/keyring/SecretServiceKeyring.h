#pragma once

#include "Keyring.h"

#include <atomic>
#include <functional>

namespace quorvel {

// The desktop's secret service (GNOME Keyring, KWallet) through QtKeychain. The keyring jobs
// need an event loop, so they all run on one keyring thread of the process; callers on any thread
// wait for the answer.
class SecretServiceKeyring final : public Keyring
{
public:
    // How long one request may wait for the secret service before it counts as unavailable.
    explicit SecretServiceKeyring(int timeoutMs = 30000);
    ~SecretServiceKeyring() override;
    SecretServiceKeyring(const SecretServiceKeyring &) = delete;
    SecretServiceKeyring &operator=(const SecretServiceKeyring &) = delete;

    Result<QString> readPassword(const QString &service, const QString &account) override;
    Result<void> writePassword(const QString &service, const QString &account, const QString &password) override;
    Result<void> deletePassword(const QString &service, const QString &account) override;
    void askAgain() override;

private:
    void runOnKeyringThread(const std::function<void()> &work);
    // Before a job on the keyring thread: whether the item (or, for writing, the keyring new
    // items go to) is locked, and if so asks once to open it. False when it stays locked.
    bool openIfLocked(const QString &service, const QString &account, bool forWriting);

    int m_timeoutMs;
    // A locked keyring was not opened when asked: its items are refused without asking again.
    std::atomic<bool> m_refused{false};
};

} // namespace quorvel
