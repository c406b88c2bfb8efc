#pragma once
// skidloop-tools race: one race without a screen on a layout file, printed as text.
#include <ostream>
#include <string>
#include <vector>

namespace tools {
// Returns the exit status; results go to OUT, usage and errors to ERR.
int runRace(const std::vector<std::string>& ARGS, std::ostream& OUT, std::ostream& ERR);
} // namespace tools
