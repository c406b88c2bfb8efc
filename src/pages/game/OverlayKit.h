#pragma once
// What the start and result overlays share beside the sprite tweens: the sound reached through the engine
// (absent in tools), and their texts laid out by the distance-field font.
#include "Engine.h"
#include "core/GPUFont.h"
#include "core/GPUManager.h"
#include "debug.h"
#include "sound/SoundManager.h"

#include <string>

namespace overlay {

inline void play(const std::string& ID) {
    if (Engine::instance && Engine::instance->sounds) Engine::instance->sounds->play(ID);
}

// A text of the "fontDF" font on channel 1 with its box's top left at (X, Y); null (logged) without the font.
inline GPUText* text(double W, double H, const std::string& TEXT, double SIZE, const char* H_ALIGN,
                     const char* V_ALIGN, bool SHRINK, int COLOR, double X, double Y,
                     int LINES = 2147483647) {
    std::shared_ptr<GPUFont> font = GPUManager::instance ? GPUManager::instance->getFont("fontDF") : nullptr;
    if (!font) {
        debug("overlay: the font \"fontDF\" is not registered; text left out:", TEXT);
        return nullptr;
    }
    GPUText* t = font->getText(W, H, TEXT, SIZE, H_ALIGN, V_ALIGN, SHRINK, 0, 0, LINES);
    t->setColor(COLOR);
    t->setChannel(1);
    t->x(X);
    t->y(Y);
    return t;
}

} // namespace overlay
