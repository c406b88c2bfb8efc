/*
 * Draws the opponent's car in two passes over one atlas: the body with a tint matrix, the extras
 * with plain alpha. trophyTarget fills the matrix, which draw uploads each time, so a new target
 * shows at the next draw. Two separate fades are multiplied into the alpha of the sprites.
 */
#include "pages/game/LayerCarOpp.h"

#include "core/GPUManager.h"

#include <algorithm>

LayerCarOpp::LayerCarOpp(const CarData& DATA, std::shared_ptr<GPUAtlas> ATLAS, ScreenRandom::Source RANDOM)
    : LayerCarBase("LayerCarOpp", DATA, ATLAS, GPUManager::PROG_COLOR_LIST, ATLAS, GPUManager::PROG_ALPHA, 0,
                   1, std::move(RANDOM)),
      _colors(DATA.colors) {
    touchable = false;
    if (body()) body()->variable(BODY_VARIABLE);
    trophyTarget(1);
}

void LayerCarOpp::trophyTarget(int TARGET) {
    // Targets count from 1 and slots from 0: target 1 reads slot 0, while 3 and 4 both end at slot
    // 2.
    const auto slot = static_cast<std::size_t>(std::clamp(TARGET - 1, 0, 2));
    const CarData::ColorMatrix& m =
        slot < _colors.size() && _colors[slot] ? *_colors[slot] : CarData::colorNone();
    for (std::size_t i = 0; i < m.size(); ++i)
        _matrix[i] = static_cast<float>(m[i]);
}

void LayerCarOpp::alpha(double VALUE) {
    _alpha = std::clamp(VALUE, 0.0, 1.0);
    applyAlpha();
}

void LayerCarOpp::distance(double VALUE) {
    const double value = std::clamp(VALUE, 0.0, 1.0);
    if (value == _distance) return;
    _distance = value;
    applyAlpha();
}

// The fades multiply, so 0.5 and 0.5 give 0.25, and either one at 0 hides the car.
void LayerCarOpp::applyAlpha() {
    for (GPUSprite* sprite : _children)
        sprite->alpha(_alpha * _distance);
}

void LayerCarOpp::draw() {
    if (!bindStreams()) return;
    // Both constants must be set before the body's channel is drawn, as its program takes the tint
    // from them.
    _gpuContext->setProgramConstantsFromVector(platform::ProgramType::VERTEX, REGISTER_BASE, _registers, 1);
    _gpuContext->setProgramConstantsFromVector(platform::ProgramType::VERTEX, REGISTER_MATRIX, _matrix, 4);
    // The wake lies under the boat: its extras go first.
    if (extrasBehind()) {
        drawChannel(1, _atlas1, programId1);
        drawChannel(0, _atlas0, programId0);
    } else {
        drawChannel(0, _atlas0, programId0);
        drawChannel(1, _atlas1, programId1);
    }
}

void LayerCarOpp::destroy() {
    _colors.clear();
    _matrix = {};
    LayerCarBase::destroy();
}
