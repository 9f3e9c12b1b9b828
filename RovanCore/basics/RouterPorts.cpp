/*
 * Keeps the TR-064 port, 49000 unless changed, and restores that value on request.
 */
#include "RouterPorts.h"

namespace quorvel {

std::atomic<int> RouterPorts::tr064 { 49000 };

void RouterPorts::restoreDefaults()
{
    tr064 = 49000;
}

} // namespace quorvel
