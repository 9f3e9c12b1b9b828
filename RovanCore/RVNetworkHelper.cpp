/*
 * Checks whether the machine has any usable network interface.
 */
#include "RVNetworkHelper.h"

#include <QNetworkInterface>

namespace quorvel {

bool RVNetworkHelper::isInternetConnection()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        // Interfaces that are down, not running or loopback do not count.
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        // An interface counts once it has any address, without checking whether the address is
        // routable.
        if (!interface.addressEntries().isEmpty())
            return true;
    }
    return false;
}

} // namespace quorvel
