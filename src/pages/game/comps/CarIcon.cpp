/*
 * Draws a small turning car from a set of pre-rendered direction frames, with an optional second
 * sprite for its decoration or antenna. The constructor picks the look by car id, reads the frame
 * sets and calls angle(0), which gives the sprites their first position. After that step() is the
 * per-frame entry: it goes through angle(), which places both sprites and picks their direction
 * frames, and then moves the antenna's own loop on. With no body frames both sprites stay null,
 * and angle() and step() leave the drawing alone.
 */
#include "pages/game/comps/CarIcon.h"

#include "Engine.h"

#include <cmath>
#include <map>
#include <numbers>

const CarIcon::Values& CarIcon::Values::forCar(int ID) {
    using E = Values::Extra;
    static const std::map<int, Values> table = {
        {4, {0.75, 22, 0, E::DECOR, "lights/lights_000", 0, 0, 0}},
        {13, {0.75, 22, 0, E::ANTENNA, "antena_000", 22, -18, 0.5}},
        {18, {0.75, 22, 0, E::ANTENNA, "luc_000", 18, -30, 2}},
        {19, {0.65, 2, 6, E::DECOR, "jadro/jadro_000", 10, -10, 0}},
        {20, {0.75, 8, 0, E::NONE, "", 0, 0, 0}},
        {21, {0.75, -2, 0, E::NONE, "", 0, 0, 0}},
        {22, {0.75, 0, 4, E::NONE, "", 0, 0, 0}},
        {23, {0.68, 4, 4, E::NONE, "", 0, 0, 0}},
        {24, {0.7, 16, 0, E::NONE, "", 0, 0, 0}},
    };
    // An id without a row, such as 5, gets the defaults: scale 0.75, carX 22, no extra. Both
    // objects are static, so the returned reference stays valid.
    static const Values other;
    const auto it = table.find(ID);
    return it == table.end() ? other : it->second;
}

CarIcon::CarIcon(std::shared_ptr<GPUAtlas> ATLAS, double VARIABLE, const CarData& CAR)
    : _values(Values::forCar(CAR.id)) {
    _bodyFrames = CarFrames::readSet(ATLAS.get(), "car_000");
    std::vector<std::string> problems;
    CarFrames::checkSize(_bodyFrames, CarFrames::FRAMES, "car_000", problems);
    if (_bodyFrames.empty()) {
        CarFrames::report("CarIcon", CAR.id, problems);
        return;
    }
    _body = GPUSprite::getInstance(_bodyFrames.at(0));
    _body->pivot(0.5);
    _body->scale(_values.scale);
    _body->variable(VARIABLE);
    addSprite(_body);

    if (_values.extra == Values::Extra::DECOR) {
        _extraFrames = CarFrames::readSet(ATLAS.get(), _values.prefix);
        CarFrames::checkSize(_extraFrames, CarFrames::FRAMES, _values.prefix, problems);
    } else if (_values.extra == Values::Extra::ANTENNA) {
        _extraFrames = CarFrames::readLoop(ATLAS.get(), _values.prefix);
        CarFrames::checkSize(_extraFrames, 1, _values.prefix, problems);
    }
    if (!_extraFrames.empty()) {
        _extra = GPUSprite::getInstance(_extraFrames.at(0));
        _extra->pivot(0.5);
        _extra->scale(_values.scale);
        _extra->variable(EXTRA_VARIABLE);
        addSprite(_extra);
    }
    CarFrames::report("CarIcon", CAR.id, problems);
    angle(0);
}

void CarIcon::angle(double A) {
    _angle = A;
    if (!_body) return;
    const CarFrames::Direction direction = CarFrames::fromHeading(A);
    _body->flipX(direction.mirrored);
    _body->setTexture(_bodyFrames.at(direction.frame));
    // The offsets turn with the car, and the sine is halved for the isometric view. At A = 0, c is
    // about 0.71 and s about -0.35, so carX 22 at SCALE 1 puts the body 15.6 left of and 7.8 below
    // the icon's position. carY and extraY are added unturned.
    const double c = std::cos(-A - std::numbers::pi / 4), s = std::sin(-A - std::numbers::pi / 4) / 2;
    const double carX = _values.carX * Engine::SCALE, carY = _values.carY * Engine::SCALE;
    _body->x(_x - c * carX);
    _body->y(_y - s * carX + carY);
    if (!_extra) return;
    const double ex = _values.extraX * Engine::SCALE, ey = _values.extraY * Engine::SCALE;
    _extra->x(_x + c * (ex - carX));
    _extra->y(_y + s * (ex - carX) + ey + carY);
    if (_values.extra == Values::Extra::DECOR) {
        _extra->flipX(direction.mirrored);
        _extra->setTexture(_extraFrames.at(direction.frame));
    }
}

void CarIcon::step() {
    if (!_body) return;
    angle(_angle + std::numbers::pi / 90);
    if (_values.extra != Values::Extra::ANTENNA || !_extra) return;
    const int entries = _extraFrames.size();
    const int i = CarFrames::advanceLoop(_counter, _values.step, entries);
    // Entries above half the count are drawn mirrored: of 8, those are 5 to 7.
    _extra->flipX(i > entries / 2);
    _extra->setTexture(_extraFrames.at(i));
}

void CarIcon::destroy(bool POOL) {
    // With _body null, a later angle() or step() touches no sprite.
    _bodyFrames.clear();
    _extraFrames.clear();
    _body = nullptr;
    _extra = nullptr;
    GPUSpriteGroup::destroy(POOL);
}

void CarIcon::dispose(bool) {
    GPUSpriteGroup::dispose(false);
}
