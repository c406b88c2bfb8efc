/*
 * Pairs the variant names with their character sets and builds one font per distinct set, in list
 * order.
 */
#include "fonts/FontSources.h"

namespace fonts {

bool buildDistanceFieldVariants(const std::string& FONT_FILE, const CharacterSets& SETS,
                                std::vector<DistanceFieldVariant>& OUT, std::string& ERROR) {
    OUT = {{"fontDF", "fontDF.png", SETS.latin, nullptr},
           {"fontDF_zh", "fontDF_zh.png", SETS.zh, nullptr},
           {"fontDF_ko", "fontDF_ko.png", SETS.ko, nullptr},
           {"fontDF_ar", "fontDF_ar.png", SETS.ar, nullptr}};
    for (std::size_t i = 0; i < OUT.size(); ++i) {
        // Earlier entries already have their font: if the zh set equals the latin one, entry 1
        // takes entry 0's pointer and builds nothing.
        for (std::size_t j = 0; j < i && !OUT[i].font; ++j)
            if (OUT[j].chars == OUT[i].chars) OUT[i].font = OUT[j].font;
        if (OUT[i].font) continue;
        auto font = std::make_shared<DistanceFieldFont>();
        if (!buildDistanceFieldFont(FONT_FILE, OUT[i].chars, DistanceFieldSettings{}, *font, ERROR)) {
            // OUT keeps null fonts from this entry on.
            ERROR = OUT[i].name + ": " + ERROR;
            return false;
        }
        OUT[i].font = std::move(font);
    }
    return true;
}

} // namespace fonts
