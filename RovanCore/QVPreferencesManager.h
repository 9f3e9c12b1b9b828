#pragma once

#include "QVPreferences.h"

#include <QMutex>

#include <memory>

namespace quorvel {

// Holds the locations and the current one.
class QVPreferencesManager
{
public:
    static QVPreferencesManager &sharedManager();

    std::shared_ptr<QVPreferences> currentPreferences() const;
    void setCurrentPreferences(std::shared_ptr<QVPreferences> preferences);

    // Makes the current location's settings the ones in force.
    void activateCurrentLocation();

    QVPreferencesManager(const QVPreferencesManager &) = delete;
    QVPreferencesManager &operator=(const QVPreferencesManager &) = delete;

private:
    QVPreferencesManager() = default;

    mutable QMutex m_mutex;
    std::shared_ptr<QVPreferences> m_current;
};

} // namespace quorvel
