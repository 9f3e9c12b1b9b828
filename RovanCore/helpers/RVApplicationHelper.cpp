/*
 * Starts the launch services and reads the user defaults through shared singletons; the location
 * is activated, unless that is skipped, before its network environment is checked.
 */
#include "RVApplicationHelper.h"

#include "QVPreferencesManager.h"
#include "RVBoxSystemHelper.h"
#include "RVUserDefaults.h"

namespace quorvel {

void RVApplicationHelper::startServicesOnLaunch(bool skipActivation)
{
    if (!skipActivation)
        QVPreferencesManager::sharedManager().activateCurrentLocation();
    RVBoxSystemHelper::checkNetworkEnvironmentForConfiguration(QVPreferencesManager::sharedManager().currentPreferences());
}

bool RVApplicationHelper::prefKeyExists(const QString &key)
{
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    // Synchronizing first makes a value stored since the last read visible.
    defaults.synchronize();
    return defaults.contains(key);
}

} // namespace quorvel
