#pragma once

#include "Keyring.h"

#include <QHash>
#include <QMutex>
#include <QPair>

namespace quorvel {

// A keyring held in memory, for tests. It can be switched to act as if no secret service
// answered.
class MemoryKeyring final : public Keyring
{
public:
    Result<QString> readPassword(const QString &service, const QString &account) override;
    Result<void> writePassword(const QString &service, const QString &account, const QString &password) override;
    Result<void> deletePassword(const QString &service, const QString &account) override;

    void setAvailable(bool available);
    // Every stored item as (service, account) -> password.
    QHash<QPair<QString, QString>, QString> items() const;
    void clear();

private:
    mutable QMutex m_mutex;
    QHash<QPair<QString, QString>, QString> m_items;
    bool m_available = true;
};

} // namespace quorvel
