/*
 * Holds the one map of subcommands, built on first use so that static registrars in any file can
 * fill it before main.
 */
#include "ToolRegistry.h"

namespace tools {

std::map<std::string, ToolEntry>& toolRegistry() {
    static std::map<std::string, ToolEntry> registry;
    return registry;
}

} // namespace tools
