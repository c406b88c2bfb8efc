/*
 * Looks up the first argument in the tool registry and hands the remaining arguments to that
 * command, whose result becomes the exit status.
 */
#include "ToolRegistry.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    auto& registry = tools::toolRegistry();
    const std::string first = argc < 2 ? "" : argv[1];
    const bool help = first == "--help" || first == "-h" || first == "help";
    if (argc < 2 || help || registry.find(first) == registry.end()) {
        // Asked for: the usage on standard output and success; otherwise an error.
        std::FILE* out = help ? stdout : stderr;
        std::fprintf(out, "usage: skidloop-tools <command> [args]\ncommands:\n");
        for (const auto& [name, entry] : registry)
            std::fprintf(out, "  %-18s %s\n", name.c_str(), entry.help.c_str());
        if (help) return 0;
        if (argc >= 2) std::fprintf(stderr, "unknown command: %s\n", argv[1]);
        return 2;
    }
    // Starts behind the command's name; the check above has made sure that argc is at least 2.
    std::vector<std::string> args(argv + 2, argv + argc);
    return registry[argv[1]].run(args);
}
