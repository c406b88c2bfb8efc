#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class TextAlign { LEFT, CENTER, RIGHT };

// How a text field's characters look. The size is in pixels (a point is a pixel).
struct TextFormat {
    std::string font = "_sans";
    double size = 12;
    uint32_t color = 0x000000; // 0xRRGGBB
    bool bold = false;
    TextAlign align = TextAlign::LEFT;

    TextFormat() = default;
    TextFormat(std::string FONT, double SIZE, uint32_t COLOR, bool BOLD = false,
               TextAlign ALIGN = TextAlign::LEFT)
        : font(std::move(FONT)), size(SIZE), color(COLOR), bold(BOLD), align(ALIGN) {}

    bool operator==(const TextFormat&) const = default;
};

} // namespace platform
