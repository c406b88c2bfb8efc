/*
 * Places the tiles of one level as sprites and keeps two independent movements going. step swaps
 * the pictures of the tiles recorded in _animations, while draw advances the waves and sends them
 * as vertex constants. Each sprite's variable holds the register of its wave, so the constructor's
 * numbering and WAVE_REGISTER have to agree. Without the animation program the base class draws
 * and the waves stand still.
 */
#include "pages/game/LayerGround.h"

#include "Engine.h"
#include "core/GPUManager.h"
#include "core/GPUStage.h"
#include "logic/LayoutJson.h"
#include "model/PackData.h"
#include "model/TrackData.h"
#include "pages/game/TilePlacement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr std::array<LayerGround::Wave, LayerGround::WAVES> WAVE_TABLE{{
    {0, 0, 0, 0},
    {0.1, 0.0095, 5, 0},
    {0.3, 0.012, 6, 0},
    {0.41, 0.013, 7, 0},
    {0.52, 0.011, 5, 0},
    {0.63, 0.01, 8, 0},
    {0.74, 0.009, 6, 0},
    {0.85, 0.008, 7, 0},
}};

// The tiles that animate on pack 6 whatever the library says; the third only with animations on.
bool packAnimated(const TrackData* TRACK, const std::string& ID, bool ANIMATE) {
    if (!TRACK || !TRACK->pack || TRACK->pack->id != 6) return false;
    return ID == "32" || ID == "33" || (ANIMATE && ID == "28");
}

} // namespace

// The negated test also catches NaN. Fractions are cut after clamping: 0.4 gives 1, 2.7 gives 2
// and 12 gives 7.
int LayerGround::waveOf(const nlohmann::json& ENTRY) {
    const double a = layoutNumber(ENTRY, "a");
    if (!(a > 0)) return 0;
    return static_cast<int>(std::min(7.0, std::max(1.0, a)));
}

LayerGround::LayerGround(TrackData* TRACK, const nlohmann::json& RACE, int LEVEL,
                         std::shared_ptr<GPUAtlas> ATLAS, bool ANIMATE, ScreenRandom::Source RANDOM)
    : GPULayer(std::move(ATLAS),
               Engine::QUALITY_ANIMATIONS ? GPUManager::PROG_ANIMATION : GPUManager::PROG_DEFAULT),
      _level(LEVEL), _animate(ANIMATE), _anim(WAVE_TABLE) {
    if (!RANDOM) RANDOM = ScreenRandom::shared();
    if (!_atlas0) return;
    GPUAtlas& atlas = *_atlas0;
    TilePlacement placement(RACE);
    placement.visit(
        LEVEL, [&](const nlohmann::json& ENTRY, const nlohmann::json& LIB, TilePlacement::Point ORIGIN) {
            const std::string id = layoutText(LIB, "id");
            GPUSprite* sprite = nullptr;
            if (layoutFlag(LIB, "animate") || packAnimated(TRACK, id, ANIMATE)) {
                sprite = TilePlacement::tile(atlas, id + "_0", LIB, ENTRY, ORIGIN);
                Animation animation{sprite, id, 0, 1, atlas.getTextureAnimationFrameCount(id + "_")};
                // Only a starting point for step: the tile shows picture 0 until the first change.
                animation.frame = static_cast<int>(std::floor(RANDOM() * animation.count));
                animation.step = RANDOM() > 0.5 ? 1 : -1;
                // Without frames there is nothing to cycle through: the tile keeps what it shows.
                if (animation.count > 0) _animations.push_back(std::move(animation));
            } else {
                sprite = TilePlacement::tile(atlas, id, LIB, ENTRY, ORIGIN);
            }
            // Wave 3 gives 11, which is WAVE_REGISTER + 3.
            sprite->variable(8 + waveOf(ENTRY));
            addChild(sprite);
        });
}

void LayerGround::step() {
    if (!_animate || _animations.empty() || !_atlas0) return;
    if (++_stepCount < ANIMATION_STEP) return;
    _stepCount = 0;
    for (Animation& animation : _animations) {
        // Adding count keeps the sum from going negative: frame 0 with step -1 of 5 gives 4.
        // Entries have a count above 0, so the modulo is defined.
        animation.frame = (animation.frame + animation.step + animation.count) % animation.count;
        animation.sprite->setTexture(
            _atlas0->getTexture(animation.id + "_" + std::to_string(animation.frame)));
    }
}

void LayerGround::draw() {
    if (programId0 != GPUManager::PROG_ANIMATION) {
        GPULayer::draw();
        return;
    }
    if (_destroyed || !_stage || !_gpuContext || !_vertexBuffer || !_indexBuffer || !_atlas0) return;
    // Clip space is 2 units high, so an amplitude of 5 at scale 1 and height 640 gives 0.0078, or
    // 2.5 pixels each way.
    const double lift = Engine::SCALE / Engine::HEIGHT;
    // Starts at 1 to leave row 0 at rest. Phases advance per draw, so the bobbing follows the
    // drawn frame rate.
    for (int r = 1; r < WAVES; ++r) {
        Wave& wave = _anim[r];
        wave[0] = std::fmod(wave[0] + wave[1], 1.0);
        wave[3] = std::sin(2 * std::numbers::pi * wave[0]) * wave[2] * lift;
    }
    std::array<float, WAVES * 4> constants{};
    for (int r = 0; r < WAVES; ++r)
        for (int c = 0; c < 4; ++c)
            constants[r * 4 + c] = static_cast<float>(_anim[r][c]);
    using platform::VertexBufferFormat;
    _gpuContext->setVertexBufferAt(0, _vertexBuffer, 0, VertexBufferFormat::FLOAT_2);
    _gpuContext->setVertexBufferAt(1, _vertexBuffer, 2, VertexBufferFormat::FLOAT_2);
    _gpuContext->setVertexBufferAt(2, _vertexBuffer, 4, VertexBufferFormat::FLOAT_2);
    _gpuContext->setProgramConstantsFromVector(platform::ProgramType::VERTEX, WAVE_REGISTER, constants);
    _stage->setProgram(programId0);
    _stage->setTexture(_atlas0->texture);
    _gpuContext->drawTriangles(_indexBuffer, channelFirstIndex(0), 2 * _childrenCount[0]);
}

void LayerGround::destroy() {
    // The entries hold raw sprite pointers, so they go before the base class cleans up; step then
    // finds nothing to do.
    _animations.clear();
    GPULayer::destroy();
}
