#pragma once

#include "ApplicationAlerts.h"
#include "ApplicationNames.h"

#include <QString>

namespace quorvel {

// Application-wide helpers: error alerts under the first-alert-only rule, the application's
// name and folder, and the naming of its keyring items (those two live in the layers below,
// which need them), the services started at launch, and a look into the user defaults.
class RVApplicationHelper : public ApplicationNames, public ApplicationAlerts
{
public:
    // Activates the current location unless skipActivation, then checks its network environment.
    static void startServicesOnLaunch(bool skipActivation);

    // True when the user defaults, read again, hold a value for the key.
    static bool prefKeyExists(const QString &key);
};

} // namespace quorvel
