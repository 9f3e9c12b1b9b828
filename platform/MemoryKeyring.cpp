/*
 * Keeps passwords in a hash keyed by (service, account), with every access under one mutex; while
 * switched unavailable, the three password calls fail with the Unavailable code and leave the
 * items untouched.
 */
#include "MemoryKeyring.h"

namespace quorvel {

namespace {

Error unavailable()
{
    return Error{Keyring::Unavailable, QStringLiteral("No secret service is available to keep passwords.")};
}

} // namespace

Result<QString> MemoryKeyring::readPassword(const QString &service, const QString &account)
{
    QMutexLocker lock(&m_mutex);
    if (!m_available)
        return unavailable();
    // The key is the exact pair: the same account under another service is a separate item.
    const auto it = m_items.constFind({service, account});
    if (it == m_items.constEnd())
        return Error{NotFound, QStringLiteral("No password is stored for %1.").arg(service)};
    return *it;
}

Result<void> MemoryKeyring::writePassword(const QString &service, const QString &account, const QString &password)
{
    QMutexLocker lock(&m_mutex);
    if (!m_available)
        return unavailable();
    m_items.insert({service, account}, password);
    return {};
}

Result<void> MemoryKeyring::deletePassword(const QString &service, const QString &account)
{
    QMutexLocker lock(&m_mutex);
    if (!m_available)
        return unavailable();
    // Deleting an absent item still succeeds, unlike reading one, which reports NotFound.
    m_items.remove({service, account});
    return {};
}

void MemoryKeyring::setAvailable(bool available)
{
    QMutexLocker lock(&m_mutex);
    m_available = available;
}

QHash<QPair<QString, QString>, QString> MemoryKeyring::items() const
{
    QMutexLocker lock(&m_mutex);
    return m_items;
}

// Clearing leaves the availability switch as it is.
void MemoryKeyring::clear()
{
    QMutexLocker lock(&m_mutex);
    m_items.clear();
}

} // namespace quorvel
