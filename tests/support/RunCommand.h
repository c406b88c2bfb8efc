#pragma once
// Runs a shell command for the tests that start the real game binary, with its output and exit code.
#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/wait.h>

namespace command_test {

struct Outcome {
    int code = -1;
    std::string output;
};

// Standard error is folded into the output.
inline Outcome runCommand(const std::string& COMMAND) {
    Outcome result;
    FILE* pipe = ::popen((COMMAND + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string quoted(const std::filesystem::path& PATH) {
    return "'" + PATH.string() + "'";
}

} // namespace command_test
