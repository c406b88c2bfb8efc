#pragma once
// What the start and result overlays share: tweenable properties of their sprites and groups, the sound
// and the tween facility reached through the engine and the platform (both may be absent in tools), and
// their texts laid out by the distance-field font.
#include "Engine.h"
#include "core/GPUFont.h"
#include "core/GPUManager.h"
#include "core/GPUSprite.h"
#include "core/GPUSpriteGroup.h"
#include "debug.h"
#include "platform/Platform.h"
#include "platform/tween/Tweens.h"
#include "sound/SoundManager.h"

#include <string>

namespace overlay {

using platform::tween::TweenProperty;

inline TweenProperty groupX(GPUSpriteGroup* G) {
    return {[G] { return G->x(); }, [G](double V) { G->x(V); }};
}
inline TweenProperty groupY(GPUSpriteGroup* G) {
    return {[G] { return G->y(); }, [G](double V) { G->y(V); }};
}
inline TweenProperty groupAlpha(GPUSpriteGroup* G) {
    return {[G] { return G->alpha(); }, [G](double V) { G->alpha(V); }};
}
inline TweenProperty spriteScale(GPUSprite* S) {
    return {[S] { return S->scale(); }, [S](double V) { S->scale(V); }};
}
inline TweenProperty spriteAlpha(GPUSprite* S) {
    return {[S] { return S->alpha(); }, [S](double V) { S->alpha(V); }};
}
inline TweenProperty spriteX(GPUSprite* S) {
    return {[S] { return S->x(); }, [S](double V) { S->x(V); }};
}

inline platform::tween::Tweens* tweens() {
    platform::Platform* host = platform::Platform::instance();
    return host ? &host->tweens() : nullptr;
}

inline void play(const std::string& ID) {
    if (Engine::instance && Engine::instance->sounds) Engine::instance->sounds->play(ID);
}

inline void kill(const void* TARGET) {
    if (auto* t = tweens()) t->killTweensOf(TARGET);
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
