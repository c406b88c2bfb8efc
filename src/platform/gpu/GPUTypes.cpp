/*
 * Maps texture formats and blend factors to text names, and format names back to formats. Each
 * table is indexed by the enum's value, so its order must follow the declaration in the header:
 * BGR_PACKED_565 is 2 and finds "bgrPacked565".
 */
#include "platform/gpu/GPUTypes.h"

#include <array>

namespace platform {

namespace {
constexpr std::array<std::string_view, 5> FORMAT_NAMES = {"bgra", "bgraPacked4444", "bgrPacked565",
                                                          "compressed", "compressedAlpha"};
constexpr std::array<std::string_view, 10> BLEND_NAMES = {"zero",
                                                          "one",
                                                          "sourceColor",
                                                          "oneMinusSourceColor",
                                                          "sourceAlpha",
                                                          "oneMinusSourceAlpha",
                                                          "destinationColor",
                                                          "oneMinusDestinationColor",
                                                          "destinationAlpha",
                                                          "oneMinusDestinationAlpha"};
} // namespace

std::string_view textureFormatName(TextureFormat FORMAT) {
    return FORMAT_NAMES[static_cast<size_t>(FORMAT)];
}

std::optional<TextureFormat> textureFormatFromName(std::string_view NAME) {
    // The position of the match is the enum value. The comparison is exact, so "BGRA" is not found
    // and gives nullopt.
    for (size_t i = 0; i < FORMAT_NAMES.size(); ++i)
        if (FORMAT_NAMES[i] == NAME) return static_cast<TextureFormat>(i);
    return std::nullopt;
}

std::string_view blendFactorName(BlendFactor FACTOR) {
    // FACTOR must be a declared enumerator, as its value is the index: SOURCE_ALPHA is 4 and gives
    // "sourceAlpha".
    return BLEND_NAMES[static_cast<size_t>(FACTOR)];
}

} // namespace platform
