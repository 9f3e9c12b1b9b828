#pragma once

#include "Keyring.h"

#include <QMutex>

#include <functional>
#include <memory>

class QThread;
class QObject;

namespace quorvel {

// The desktop's secret service (GNOME Keyring, KWallet) through QtKeychain. The keyring jobs
// need an event loop, so they all run on one thread of this object's own; callers on any thread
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

private:
    void runOnKeyringThread(const std::function<void()> &work);

    int m_timeoutMs;
    QMutex m_startMutex;
    std::unique_ptr<QThread> m_thread;
    QObject *m_context = nullptr; // lives on m_thread
};

} // namespace quorvel
