#pragma once

namespace quorvel {

// Network facts of the machine.
class RVNetworkHelper
{
public:
    // True when an interface other than loopback is up and carries an address.
    static bool isInternetConnection();
};

} // namespace quorvel
