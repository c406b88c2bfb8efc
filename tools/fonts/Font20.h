#pragma once
// The glyph sheets of the race clock's digit fonts, for the gui atlas: "font_20_blue", "font_20_red" and
// "font_20_white", drawn in the cells of Font20Layout at an asset scale. Deterministic; safe to call from
// several threads (the text rasteriser serialises itself).
#include "platform/raster/Bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fonts {

struct Font20Sheet {
    std::string name;
    platform::Bitmap bitmap;
};

// The stage's text colours of the distance-field program, so both kinds of text match.
constexpr std::uint32_t FONT20_BLUE = 0x3399BB;
constexpr std::uint32_t FONT20_RED = 0xFF6644;
constexpr std::uint32_t FONT20_WHITE = 0xFFFFFF;

// SCALE 0.5, 1 or 2: the 0x sheet follows "font20_0x", the others the 1x layout times SCALE.
std::vector<Font20Sheet> font20Sheets(double SCALE);
platform::Bitmap font20Sheet(std::uint32_t COLOR, double SCALE);

} // namespace fonts
