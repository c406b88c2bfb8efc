#pragma once
// Subcommands of skidloop-tools register themselves with a static ToolRegistrar in their own file.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tools {

using ToolMain = std::function<int(const std::vector<std::string>& ARGS)>;

struct ToolEntry {
    std::string help;
    ToolMain run;
};

std::map<std::string, ToolEntry>& toolRegistry();

struct ToolRegistrar {
    ToolRegistrar(const std::string& NAME, const std::string& HELP, ToolMain RUN) {
        toolRegistry()[NAME] = ToolEntry{HELP, std::move(RUN)};
    }
};

} // namespace tools
