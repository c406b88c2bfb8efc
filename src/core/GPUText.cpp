/*
 * Recycles text groups and exchanges the glyph textures on sprites they already have. The text
 * setters pair UTF-16 units with sprites from either end and hand each pair to swap, which asks
 * the font for the glyph. No sprite is added, so characters beyond the last one are dropped.
 */
#include "core/GPUText.h"

#include "core/GPUFont.h"
#include "utils/Utf16.h"

#include <memory>

double GPUText::SIZE_13 = 24;
double GPUText::SIZE_20 = 32;
double GPUText::SIZE_26 = 48;
double GPUText::SIZE_40 = 64;
double GPUText::SMOOTHING = 0.05;
double GPUText::OUTLINE = 0.1;
double GPUText::OUTLINE_ALPHA = 0.15;
double GPUText::BASE = 0.5;
std::vector<GPUText*> GPUText::_textPool;

namespace {
std::vector<std::unique_ptr<GPUText>>& made() {
    static std::vector<std::unique_ptr<GPUText>> all;
    return all;
}
} // namespace

GPUText* GPUText::getInstance() {
    GPUText* text = nullptr;
    if (!_textPool.empty()) {
        text = _textPool.back();
        _textPool.pop_back();
    } else {
        made().push_back(std::make_unique<GPUText>());
        text = made().back().get();
    }
    text->_inTextPool = false;
    text->reset();
    // reset covers only the group's fields, so the text's own are cleared here.
    text->font = nullptr;
    text->width = text->height = text->textWidth = text->textHeight = 0;
    return text;
}

void GPUText::resetPool() {
    _textPool.clear();
}

void GPUText::swap(GPUSprite* SPRITE, char16_t CODE) {
    // A text without a font, as after dispose, ignores swaps.
    if (!font) return;
    auto glyph = font->getChar(std::u16string(1, CODE));
    if (glyph) SPRITE->setTexture(glyph->texture);
}

void GPUText::setText(const std::u16string& STR) {
    for (std::size_t i = 0; i < sprites.size(); ++i)
        swap(sprites[i], i < STR.size() ? STR[i] : u' ');
}

void GPUText::setText(const std::string& STR) {
    setText(utf8ToUtf16(STR));
}

void GPUText::setTextRight(const std::u16string& STR) {
    std::size_t n = sprites.size();
    // With five sprites and "42", sprites 4 and 3 take '2' and '4', and the rest turn blank.
    for (std::size_t k = 0; k < n; ++k) {
        // k counts from the end of both.
        swap(sprites[n - 1 - k], k < STR.size() ? STR[STR.size() - 1 - k] : u' ');
    }
}

void GPUText::setTextRight(const std::string& STR) {
    setTextRight(utf8ToUtf16(STR));
}

void GPUText::setGlyph(std::size_t INDEX, char16_t CODE) {
    if (INDEX < sprites.size()) swap(sprites[INDEX], CODE);
}

void GPUText::dispose(bool POOL) {
    font = nullptr;
    // False keeps the object out of the group pool, which would hand it out as a plain group.
    GPUSpriteGroup::dispose(false);
    if (POOL && !_inTextPool) {
        _inTextPool = true;
        _textPool.push_back(this);
    }
}
