#pragma once
// A laid-out text: a sprite group with one glyph sprite per visible character, placed relative to the
// text's own origin. Texts that change often (clocks) are laid out once from a template and then have their
// glyphs swapped in place with setText / setTextRight.
#include "core/GPUSpriteGroup.h"

#include <string>

class GPUFont;

class GPUText : public GPUSpriteGroup {
public:
    // Colour numbers: the vertex constant register the distance-field program takes a glyph's colour from.
    static constexpr int WHITE = 4;
    static constexpr int RED = 5;
    static constexpr int GREEN = 6;
    static constexpr int BLUE = 7;

    // Size presets and distance-field settings; the start-up sets them for the asset scale.
    static double SIZE_13;
    static double SIZE_20;
    static double SIZE_26;
    static double SIZE_40;
    static double SMOOTHING;
    static double OUTLINE;
    static double OUTLINE_ALPHA;
    static double BASE;

    static GPUText* getInstance();
    static void resetPool();
    static std::size_t poolSize() { return _textPool.size(); }

    GPUText() = default;

    void setColor(int COLOR) { variable(COLOR); }
    // Glyph sprite i takes the glyph of character i, or the blank where STR is shorter; a character the
    // font lacks leaves its sprite as it was. Positions stay.
    void setText(const std::u16string& STR);
    void setText(const std::string& STR);
    // The same counted from the end.
    void setTextRight(const std::u16string& STR);
    void setTextRight(const std::string& STR);
    // Glyph sprite INDEX takes the font's glyph of CODE; nothing when either is missing.
    void setGlyph(std::size_t INDEX, char16_t CODE);

    void dispose(bool POOL = true) override;

    // Not owned: the font registry keeps the font.
    GPUFont* font = nullptr;
    double width = 0;
    double height = 0;
    double textWidth = 0;
    double textHeight = 0;

private:
    void swap(GPUSprite* SPRITE, char16_t CODE);

    bool _inTextPool = false;
    static std::vector<GPUText*> _textPool;
};
