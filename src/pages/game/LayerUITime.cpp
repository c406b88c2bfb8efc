/*
 * Shows the race time and the lap count by swapping single digits in two texts laid out by the
 * constructor. setTime and setLaps address glyphs by their index in the templates "00:00.0" and
 * "0/0", so separators are never rewritten and a changed template needs new indices. After destroy
 * the text pointers are null and both setters do nothing.
 */
#include "pages/game/LayerUITime.h"

#include "Engine.h"
#include "core/GPUManager.h"
#include "core/GPUText.h"
#include "debug.h"

namespace {

std::shared_ptr<GPUFont> registeredFont(const std::string& ID) {
    std::shared_ptr<GPUFont> font = GPUManager::instance ? GPUManager::instance->getFont(ID) : nullptr;
    if (!font) debug("LayerUITime: the font \"" + ID + "\" is not registered; its digits stay blank");
    return font;
}

// An empty text stands in for one whose font is missing, so the setters need no test of their own.
GPUText* layOut(GPUFont* FONT, double W, double H, const std::u16string& TEMPLATE) {
    if (!FONT) return GPUText::getInstance();
    return FONT->getText(W, H, TEMPLATE, -1, "left", "top", false, 0, 0, 1);
}

// The second remainder keeps negative input within 0 to 9: -3 gives '7', never a character outside
// the digits.
char16_t digit(long long VALUE) {
    return static_cast<char16_t>(u'0' + ((VALUE % 10) + 10) % 10);
}

} // namespace

LayerUITime::LayerUITime(std::shared_ptr<GPUAtlas> ATLAS)
    : GPULayer(std::move(ATLAS), GPUManager::PROG_DEFAULT) {
    isUI = true;
    touchable = false;
    const double s = Engine::SCALE;
    _fontBlue = registeredFont(FONT_BLUE);
    _fontRed = registeredFont(FONT_RED);
    txtTime = layOut(_fontBlue.get(), 200 * s, 200 * s, u"00:00.0");
    txtTime->x(30 * s);
    txtTime->y(20 * s);
    addGroup(*txtTime);
    txtLaps = layOut(_fontRed.get(), 130 * s, 60 * s, u"0/0");
    txtLaps->x(30 * s);
    txtLaps->y(50 * s);
    addGroup(*txtLaps);
}

void LayerUITime::setTime(std::uint32_t FRAMES) {
    if (!txtTime) return;
    // Counts 60 frames to the second and 6 to the tenth, all rounded down: 5025 frames are 1
    // minute, 23 seconds and 45 frames over, shown as "01:23.7".
    const std::uint32_t m = FRAMES / 60 / 60, ss = FRAMES / 60 % 60, tenths = FRAMES % 60 / 6;
    txtTime->setGlyph(0, digit(m / 10));
    txtTime->setGlyph(1, digit(m));
    txtTime->setGlyph(3, digit(ss / 10));
    txtTime->setGlyph(4, digit(ss));
    txtTime->setGlyph(6, digit(tenths));
}

void LayerUITime::setLaps(int LAPS, int TOTAL) {
    if (!txtLaps) return;
    txtLaps->setGlyph(0, digit(LAPS));
    txtLaps->setGlyph(2, digit(TOTAL));
}

void LayerUITime::destroy() {
    if (_destroyed) return;
    // The glyph sprites are the layer's children: the base destroy sends them to the pool.
    for (GPUText** text : {&txtTime, &txtLaps}) {
        if (*text) (*text)->dispose();
        *text = nullptr;
    }
    _fontBlue.reset();
    _fontRed.reset();
    GPULayer::destroy();
}
