#pragma once
// Values shared by every GPU context: formats, blend factors, program kinds, and the read-back image.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

enum class TextureFormat { BGRA, BGRA_PACKED_4444, BGR_PACKED_565, COMPRESSED, COMPRESSED_ALPHA };

// The names atlases carry: "bgra", "bgraPacked4444", "bgrPacked565", "compressed", "compressedAlpha".
std::string_view textureFormatName(TextureFormat FORMAT);
std::optional<TextureFormat> textureFormatFromName(std::string_view NAME);

enum class BlendFactor {
    ZERO,
    ONE,
    SOURCE_COLOR,
    ONE_MINUS_SOURCE_COLOR,
    SOURCE_ALPHA,
    ONE_MINUS_SOURCE_ALPHA,
    DESTINATION_COLOR,
    ONE_MINUS_DESTINATION_COLOR,
    DESTINATION_ALPHA,
    ONE_MINUS_DESTINATION_ALPHA,
};
std::string_view blendFactorName(BlendFactor FACTOR);

enum class ProgramType { VERTEX, FRAGMENT };

// A vertex stream reads 1 to 4 floats; missing components read as 0 (y, z) and 1 (w).
enum class VertexBufferFormat { FLOAT_1 = 1, FLOAT_2, FLOAT_3, FLOAT_4 };

enum class TriangleFace { NONE, FRONT, BACK, FRONT_AND_BACK };

enum class CompareMode { ALWAYS, NEVER, LESS, LESS_EQUAL, EQUAL, GREATER_EQUAL, GREATER, NOT_EQUAL };

// Clear mask bits.
constexpr unsigned CLEAR_COLOR = 1, CLEAR_DEPTH = 2, CLEAR_STENCIL = 4, CLEAR_ALL = 7;

// RGBA8 pixels, top row first. Back-buffer read-backs are premultiplied, as the GPU holds them.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4

    const std::uint8_t* at(int X, int Y) const {
        return pixels.data() + (static_cast<size_t>(Y) * width + X) * 4;
    }
};

} // namespace platform
