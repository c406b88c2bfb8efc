#pragma once
// The game's music: a 32-bar piece at 120 beats a minute that loops seamlessly.
#include "Synth.h"

namespace tools::sound {

constexpr double THEME_BPM = 120.0;
constexpr int THEME_BARS = 32;

Stereo makeTheme();

} // namespace tools::sound
