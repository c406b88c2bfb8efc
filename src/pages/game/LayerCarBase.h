#pragma once
// What the player's and the opponent's car layers share: the car's sprites (body, its one extra, brake
// lights) from the car atlas, and their update from the simulation's position once per step. A world layer:
// drawn through the page's camera.
#include "core/GPUAtlas.h"
#include "core/GPULayer.h"
#include "logic/Vect.h"
#include "model/CarData.h"
#include "pages/game/CarFrames.h"
#include "utils/ScreenRandom.h"

#include <memory>
#include <string>

class LayerCarBase : public GPULayer {
public:
    // Flame level per position update, up under throttle and down without.
    static constexpr double BOOST_STEP = 0.2;
    static constexpr double BOOST_MAX = 0.9999;

    // X and Y in world design pixels, Z the pitch and W the heading (radians).
    void setCarPos(const Vect& POS);
    // The throttle: brake lights show exactly while it is off.
    void acceleration(bool VALUE);
    bool acceleration() const { return _acceleration; }
    void destroy() override;

    GPUSprite* body() const { return _body; }
    // Null where the car has no such extra or its atlas lacks the frames.
    GPUSprite* loop() const { return _loop; }
    GPUSprite* decor() const { return _decor; }
    GPUSprite* boost() const { return _boost; }
    GPUSprite* brakes() const { return _brakes; }
    double boostLevel() const { return _boostLevel; }
    int carId() const { return _carId; }

protected:
    // The sprites go into BODY_CHANNEL (the body) and EXTRAS_CHANNEL (the rest), in drawing order.
    LayerCarBase(const std::string& NAME, const CarData& CAR, std::shared_ptr<GPUAtlas> ATLAS,
                 unsigned PROGRAM0, std::shared_ptr<GPUAtlas> ATLAS1, unsigned PROGRAM1, int BODY_CHANNEL,
                 int EXTRAS_CHANNEL, ScreenRandom::Source RANDOM);

    // The car's loop animation lies behind its body (the boats' wake).
    bool extrasBehind() const { return _extras.behind; }

private:
    GPUSprite* make(const CarFrames::Set& FRAMES, int CHANNEL);
    void updateLoop(double X, double Y, double ROTATION);
    void updateBoost(int FRAME);

    int _carId = 0;
    double _scale = 0.85;
    CarExtras _extras;
    ScreenRandom::Source _random;
    CarFrames::Set _bodyFrames;
    CarFrames::Set _brakeFrames;
    CarFrames::Set _extraFrames;
    GPUSprite* _body = nullptr;
    GPUSprite* _loop = nullptr;
    GPUSprite* _decor = nullptr;
    GPUSprite* _boost = nullptr;
    GPUSprite* _brakes = nullptr;
    bool _acceleration = false;
    double _counter = 0;
    double _boostLevel = 0;
};
