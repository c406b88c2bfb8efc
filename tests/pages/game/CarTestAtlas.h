#pragma once
// A car atlas in memory for the car layer and icon tests: each named set gets its frames as tiny distinct
// sub-textures, so a sprite's texture name tells which frame it shows.
#include "core/GPUAtlas.h"
#include "pages/game/CarFrames.h"
#include "platform/raster/Bitmap.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// PREFIX with COUNT frames, for each pair.
inline std::shared_ptr<GPUAtlas> carTestAtlas(const std::vector<std::pair<std::string, int>>& SETS) {
    auto atlas = std::make_shared<GPUAtlas>("car", nullptr, std::make_shared<platform::Bitmap>(64, 64));
    atlas->load();
    for (const auto& [prefix, count] : SETS)
        for (int n = 0; n < count; ++n)
            atlas->addTexture(CarFrames::textureName(prefix, n), 0, 0, 20, 10, NAN, NAN, NAN, NAN);
    return atlas;
}

inline std::string textureOf(const GPUSprite* SPRITE) {
    return SPRITE && SPRITE->texture() ? SPRITE->texture()->name.value_or("") : "";
}
