#pragma once
// The build's check that every translated text can be drawn: each character of every text of every
// language in the translation file, as the game shows it, must have a glyph in the distance-field font that
// the language picks (GPUFont's embedded variant).
#include <string>
#include <vector>

namespace fonts {

// One line per missing character ("de: GAME_SOUND_ON: U+00E9 'é' missing in fontDF"); empty when every
// text is covered. A file that cannot be read gives one line saying so.
std::vector<std::string> checkCoverage(const std::string& TRANSLATION_FILE);

} // namespace fonts
