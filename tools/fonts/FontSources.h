#pragma once
// The distance-field fonts the build embeds, computed from their inputs: shared by the build's embedder and
// the content step, so that both make the same descriptors.
#include "fonts/CharacterSet.h"
#include "fonts/DistanceFieldFont.h"

#include <memory>
#include <string>
#include <vector>

namespace fonts {

struct DistanceFieldVariant {
    std::string name;  // descriptor name: "fontDF", "fontDF_zh", "fontDF_ko", "fontDF_ar"
    std::string image; // image file in the application folder
    std::u16string chars;
    // Variants with the same characters share one font.
    std::shared_ptr<const DistanceFieldFont> font;
};

// False with ERROR when a font cannot be made.
bool buildDistanceFieldVariants(const std::string& FONT_FILE, const CharacterSets& SETS,
                                std::vector<DistanceFieldVariant>& OUT, std::string& ERROR);

} // namespace fonts
