#pragma once
// Writes bitmaps as the compressed texture container (layout in platform/gpu/CompressedTexture.h): raw
// premultiplied RGBA8, BC1 blocks without alpha, or BC3 blocks with alpha. Sides must be powers of two.
#include "platform/gpu/GPUTypes.h"
#include "platform/raster/Bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

class AtfEncoder {
public:
    // Empty, with ERROR set, when the bitmap's sides are not powers of two up to the container's limit.
    static std::vector<std::uint8_t> encode(const platform::Bitmap& BITMAP, platform::TextureFormat FORMAT,
                                            std::string& ERROR);
    // The format code of byte 6 for FORMAT (0, 2 or 4); the packed formats have none.
    static int formatCode(platform::TextureFormat FORMAT);
};

} // namespace tools
