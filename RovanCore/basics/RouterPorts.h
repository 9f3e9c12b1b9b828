#pragma once

#include <atomic>

namespace quorvel {

// The router's fixed service ports. Tests point them at a router simulator that listens on
// free ports of a loopback address; the program itself never changes them.
struct RouterPorts
{
    // TR-064 SOAP at home.
    static std::atomic<int> tr064;

    static void restoreDefaults();
};

} // namespace quorvel
