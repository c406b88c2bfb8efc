#pragma once
// One level of a race layout's tiles from the pack atlas: the ground (level 0, below the cars) or the
// objects (level 2, above them). Tiles may play frame animations and, with the animation program, bob on one
// of seven waves that move in clip space through eight vertex constants, so no vertex is rewritten.
#include "core/GPULayer.h"
#include "utils/ScreenRandom.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <vector>

class TrackData;

class LayerGround : public GPULayer {
public:
    struct Animation {
        GPUSprite* sprite = nullptr;
        std::string id;
        int frame = 0;
        int step = 1;
        int count = 0;
    };
    // Phase, speed per drawn frame, amplitude in design pixels, current offset in clip units.
    using Wave = std::array<double, 4>;
    static constexpr int WAVES = 8;
    static constexpr int WAVE_REGISTER = 8;
    // Calls of step per frame change.
    static constexpr int ANIMATION_STEP = 6;

    // The wave a tile's `a` selects: 0 for none, else 1 to 7.
    static int waveOf(const nlohmann::json& ENTRY);

    // LEVEL 0 or 2 of RACE over ATLAS (the pack atlas); ANIMATE turns the frame animations on. The program
    // is the animation one when scenery animations are on now, and stays so.
    LayerGround(TrackData* TRACK, const nlohmann::json& RACE, int LEVEL, std::shared_ptr<GPUAtlas> ATLAS,
                bool ANIMATE, ScreenRandom::Source RANDOM = ScreenRandom::shared());

    // Advances the frame animations, one frame every ANIMATION_STEP calls.
    void step();
    void draw() override;
    void destroy() override;

    int level() const { return _level; }
    const std::vector<Animation>& animations() const { return _animations; }
    const std::array<Wave, WAVES>& waves() const { return _anim; }

private:
    int _level = 0;
    bool _animate = false;
    std::vector<Animation> _animations;
    int _stepCount = 0;
    std::array<Wave, WAVES> _anim;
};
