/*
 * Gives one lazily built manager whose current location, a shared pointer under a mutex, is read
 * or swapped whole; copies already handed out stay alive after a swap.
 */
#include "QVPreferencesManager.h"

namespace quorvel {

QVPreferencesManager &QVPreferencesManager::sharedManager()
{
    static QVPreferencesManager manager;
    return manager;
}

std::shared_ptr<QVPreferences> QVPreferencesManager::currentPreferences() const
{
    QMutexLocker lock(&m_mutex);
    return m_current;
}

void QVPreferencesManager::setCurrentPreferences(std::shared_ptr<QVPreferences> preferences)
{
    QMutexLocker lock(&m_mutex);
    m_current = std::move(preferences);
}

void QVPreferencesManager::activateCurrentLocation()
{
}

} // namespace quorvel
