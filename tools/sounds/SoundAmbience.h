#pragma once
// Seamless background loops for the tracks that name one: "ambience/<name>.ogg" under the pack's root.
#include "Synth.h"

#include <string>
#include <vector>

namespace tools::sound {

constexpr int AMBIENCE_RATE = 22050;

const std::vector<std::string>& ambienceNames(); // wind, waves, city, crickets
// The loop at AMBIENCE_RATE; empty for an unknown name.
Mono makeAmbience(const std::string& NAME);

} // namespace tools::sound
