#pragma once
// What a laid-out text shows, read back from its glyph sprites through the "fontDF" font.
#include "core/GPUFont.h"
#include "core/GPUManager.h"
#include "core/GPUSprite.h"

#include <map>
#include <string>
#include <vector>

// The glyphs of SPRITES read back as characters (blanks have no glyph), and how many lines they fill.
struct Shown {
    std::string text;
    int lines = 0;
};

inline Shown shownText(const std::vector<GPUSprite*>& SPRITES) {
    static const std::string SET = "abcdefghijklmnopqrstuvwxyz0123456789/";
    std::map<const GPUTexture*, char> glyphs;
    auto font = GPUManager::instance->getFont("fontDF");
    for (char c : SET)
        if (auto glyph = font->getChar(std::string(1, c))) glyphs[glyph->texture.get()] = c;
    Shown shown;
    double lastX = 1e9;
    for (GPUSprite* sprite : SPRITES) {
        if (sprite->channel != 1) continue;
        const auto found = glyphs.find(sprite->texture().get());
        shown.text += found == glyphs.end() ? '?' : found->second;
        // A line starts where the pen goes back to the left.
        if (sprite->x() < lastX) ++shown.lines;
        lastX = sprite->x();
    }
    return shown;
}
