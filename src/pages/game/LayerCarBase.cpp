/*
 * Reads a car's frame sets from the atlas, makes a sprite for each set that has frames, and moves
 * those sprites together as the car moves. The constructor fixes which extra the car has; from
 * then on setCarPos turns the heading into a frame and a mirroring, and places the body and
 * whatever extras exist. The throttle flag set through acceleration steers the brake lights at
 * once, and the loop and the flame at the next setCarPos.
 */
#include "pages/game/LayerCarBase.h"

#include "Engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

LayerCarBase::LayerCarBase(const std::string& NAME, const CarData& CAR, std::shared_ptr<GPUAtlas> ATLAS,
                           unsigned PROGRAM0, std::shared_ptr<GPUAtlas> ATLAS1, unsigned PROGRAM1,
                           int BODY_CHANNEL, int EXTRAS_CHANNEL, ScreenRandom::Source RANDOM)
    : GPULayer(ATLAS, PROGRAM0, std::move(ATLAS1), PROGRAM1), _carId(CAR.id), _scale(CAR.scale),
      _extras(CarExtras::forCar(CAR.id)), _random(RANDOM ? std::move(RANDOM) : ScreenRandom::shared()) {
    // ATLAS was copied into the base class, not moved like ATLAS1, so it can still be read here.
    const GPUAtlas* atlas = ATLAS.get();
    std::vector<std::string> problems;
    _bodyFrames = CarFrames::readSet(atlas, "car_000");
    CarFrames::checkSize(_bodyFrames, CarFrames::FRAMES, "car_000", problems);
    _brakeFrames = CarFrames::readSet(atlas, "brakes/brakes_000");
    if (!_brakeFrames.empty())
        CarFrames::checkSize(_brakeFrames, CarFrames::FRAMES, "brakes/brakes_000", problems);
    switch (_extras.kind) {
    case CarExtras::Kind::DECOR:
        _extraFrames = CarFrames::readSet(atlas, _extras.prefix);
        CarFrames::checkSize(_extraFrames, CarFrames::FRAMES, _extras.prefix, problems);
        break;
    case CarExtras::Kind::LOOP:
        _extraFrames = CarFrames::readLoop(atlas, _extras.prefix);
        CarFrames::checkSize(_extraFrames, 1, _extras.prefix, problems);
        break;
    case CarExtras::Kind::BOOST:
        _extraFrames = CarFrames::readBoost(atlas, _extras.prefix, _extras.prefixBig);
        CarFrames::checkSize(_extraFrames, 2 * CarFrames::FRAMES, _extras.prefix + "/" + _extras.prefixBig,
                             problems);
        break;
    case CarExtras::Kind::NONE:
        break;
    }
    CarFrames::report(NAME, CAR.id, problems);

    // Sprites of one channel are drawn in the order they are added, so a loop that lies behind is
    // made before the body and the others after it. With separate channels the subclass's draw has
    // to keep that order itself.
    const bool isLoop = _extras.kind == CarExtras::Kind::LOOP;
    if (isLoop && _extras.behind) _loop = make(_extraFrames, EXTRAS_CHANNEL);
    _body = make(_bodyFrames, BODY_CHANNEL);
    if (isLoop && !_extras.behind) _loop = make(_extraFrames, EXTRAS_CHANNEL);
    if (_extras.kind == CarExtras::Kind::DECOR) _decor = make(_extraFrames, EXTRAS_CHANNEL);
    if (_extras.kind == CarExtras::Kind::BOOST) {
        _boost = make(_extraFrames, EXTRAS_CHANNEL);
        if (_boost) _boost->visible(false);
    }
    _brakes = make(_brakeFrames, EXTRAS_CHANNEL);
}

// An empty set gives no sprite, which is why the update code tests each pointer before using it.
GPUSprite* LayerCarBase::make(const CarFrames::Set& FRAMES, int CHANNEL) {
    if (FRAMES.empty()) return nullptr;
    GPUSprite* sprite = GPUSprite::getInstance(FRAMES.at(0));
    sprite->pivot(0.5);
    sprite->scale(_scale);
    return addChild(sprite, CHANNEL);
}

void LayerCarBase::acceleration(bool VALUE) {
    _acceleration = VALUE;
    if (_brakes) _brakes->visible(!VALUE);
}

void LayerCarBase::setCarPos(const Vect& POS) {
    if (!_body) return;
    const double x = POS.x * Engine::SCALE, y = POS.y * Engine::SCALE;
    const CarFrames::Direction direction = CarFrames::fromHeading(POS.w);
    // A negative horizontal scale flips the picture, so one set of frames serves headings on both
    // sides.
    const double scaleX = direction.mirrored ? -_scale : _scale;
    // The pitch is turned by the signed scale, not by its sign alone.
    const double r = scaleX * POS.z;
    _body->x(x);
    _body->y(y);
    _body->scaleX(scaleX);
    _body->rotation(r);
    _body->setTexture(_bodyFrames.at(direction.frame));

    // The extra's offset round the body, on the ground's ellipse, then tilted with the body.
    const double offX = _extras.offsetX * Engine::SCALE, offY = _extras.offsetY * Engine::SCALE;
    // With a heading of -pi/4 the angle is 0, so ox is offX and oy is just offY. A quarter turn
    // further offX acts on y alone, and at half size.
    const double ox = std::cos(-POS.w - std::numbers::pi / 4) * offX;
    const double oy = std::sin(-POS.w - std::numbers::pi / 4) * offX / 2 + offY;
    const double px = x + ox * std::cos(r) - oy * std::sin(r), py = y + ox * std::sin(r) + oy * std::cos(r);

    if (_loop) updateLoop(px, py, r);
    if (_boost) {
        _boost->x(x);
        _boost->y(y);
        _boost->scaleX(scaleX);
        _boost->rotation(r);
        updateBoost(direction.frame);
    }
    if (_decor) {
        _decor->x(_extras.atOffset ? px : x);
        _decor->y(_extras.atOffset ? py : y);
        _decor->scaleX(scaleX);
        _decor->rotation(r);
        _decor->setTexture(_extraFrames.at(direction.frame));
    }
    if (_brakes) {
        _brakes->x(x);
        _brakes->y(y);
        _brakes->scaleX(scaleX);
        _brakes->rotation(r);
        _brakes->setTexture(_brakeFrames.at(direction.frame));
    }
}

// A loop behind the body shows only under throttle. While it is hidden the counter stands still,
// so the animation resumes where it stopped.
void LayerCarBase::updateLoop(double X, double Y, double ROTATION) {
    if (_extras.behind && !_acceleration) {
        _loop->visible(false);
        return;
    }
    _loop->visible(true);
    const int entries = _extraFrames.size();
    const int i = CarFrames::advanceLoop(_counter, _extras.step, entries);
    // Mirrored by its own entry, whatever the body's mirroring.
    _loop->scaleX(i > entries / 2 ? -_scale : _scale);
    _loop->setTexture(_extraFrames.at(i));
    _loop->x(X);
    _loop->y(Y);
    _loop->rotation(ROTATION);
}

// Level 0.4 gives stage 0, the small flame, and 0.6 gives stage 1, the big one. BOOST_MAX stays
// just below 1 because a level of 1 would give stage 2 and read the next direction's frame. Small
// and big alternate in the set: frame 3 uses entries 6 and 7.
void LayerCarBase::updateBoost(int FRAME) {
    if (_acceleration) {
        _boostLevel = std::min(BOOST_MAX, _boostLevel + BOOST_STEP);
    } else {
        _boostLevel = std::max(0.0, _boostLevel - BOOST_STEP);
        // Steps of 0.2 do not come back to 0 exactly in binary: without this the flame would linger a step.
        if (_boostLevel < 1e-9) _boostLevel = 0;
    }
    if (_boostLevel <= 0) {
        _boost->visible(false);
        return;
    }
    _boost->visible(true);
    const int stage = static_cast<int>(std::floor(2 * _boostLevel));
    _boost->setTexture(_extraFrames.at(FRAME * 2 + stage));
    // Now and then the big flame falls back to the small one and grows again.
    if (_acceleration && stage == 1 && _random() > 0.9) _boostLevel = 0.1;
}

// The sprite pointers are cleared along with the sets, so a later setCarPos returns at its test of
// the body instead of reading an empty set.
void LayerCarBase::destroy() {
    _bodyFrames.clear();
    _brakeFrames.clear();
    _extraFrames.clear();
    _body = _loop = _decor = _boost = _brakes = nullptr;
    GPULayer::destroy();
}
