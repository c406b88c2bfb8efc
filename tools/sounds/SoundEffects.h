#pragma once
// The game's short effect clips, synthesised per effect id.
#include "Synth.h"

#include <string>

namespace tools::sound {

// The clip of an effect id; empty for an id the game doesn't have. "carskid" is a seamless loop.
Mono makeEffect(const std::string& ID);

} // namespace tools::sound
