#pragma once
// The sound step of the content build.
#include <string>
#include <vector>

namespace tools::sound {

struct AmbienceTarget {
    std::string path; // in the application folder
    std::string name; // which loop
};
// The ambience files that the tracks of the editor export name; false (with log lines) for one we can't make.
bool ambienceTargets(const std::string& DATA_XML, std::vector<AmbienceTarget>& OUT);
int generateSounds(const std::string& OUT_DIR, const std::string& DATA_XML);

} // namespace tools::sound
