/*
 * Holds the one registry of the process as a function-local static, built on first use.
 */
#include "ShellRegistry.h"

namespace quorvel {

ShellRegistry &ShellRegistry::shared()
{
    static ShellRegistry registry;
    return registry;
}

} // namespace quorvel
