#pragma once
// The characters the distance-field fonts carry: every character of the translation sheet, as written and
// lower-cased the way the game shows it, grouped by the script that picks the font variant, over a base of
// printable Latin-1 and the minus sign U+2212 (so numbers and untranslated texts stay drawable). Needs
// nothing of the game (the build's descriptor embedder runs it before the game's library exists).
#include <string>
#include <string_view>

namespace fonts {

struct CharacterSets {
    std::u16string latin; // fontDF: every language without a variant of its own
    std::u16string zh;    // fontDF_zh (ja, zh): the Latin set and the Han, kana and full-width characters
    std::u16string ko;    // fontDF_ko: the Latin set and Hangul
    std::u16string ar;    // fontDF_ar: the Latin set and Arabic
    // Characters beyond UTF-16's first plane: GPUFont looks glyphs up by code unit, so none can be drawn.
    std::u32string unsupported;
};

enum class Script { LATIN, ZH, KO, AR };
Script scriptOf(char32_t C);

// Every set is sorted by code and holds each character once; control characters are left out.
CharacterSets characterSets(std::string_view SHEET_UTF8);

} // namespace fonts
