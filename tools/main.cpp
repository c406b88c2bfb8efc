#include "ToolRegistry.h"

#include <cstdio>

int main(int argc, char** argv) {
    auto& registry = tools::toolRegistry();
    if (argc < 2 || registry.find(argv[1]) == registry.end()) {
        std::fprintf(stderr, "usage: skidloop-tools <command> [args]\ncommands:\n");
        for (const auto& [name, entry] : registry)
            std::fprintf(stderr, "  %-18s %s\n", name.c_str(), entry.help.c_str());
        return argc < 2 ? 2 : (std::fprintf(stderr, "unknown command: %s\n", argv[1]), 2);
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    return registry[argv[1]].run(args);
}
