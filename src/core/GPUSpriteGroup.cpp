/*
 * Turns one group value into changes on many sprites by walking the raw member pointers, and
 * records the value last set so that the next call can work out its difference or factor. Bounds,
 * pivot and hit test are computed from the members' current values on every call, so nothing has
 * to be kept in step. Objects cycle from getInstance through dispose and back, with the pool flag
 * guarding the return.
 */
#include "core/GPUSpriteGroup.h"

#include "debug.h"
#include "utils/Rounding.h"

#include <algorithm>
#include <memory>

int GPUSpriteGroup::instance = 0;
std::vector<GPUSpriteGroup*> GPUSpriteGroup::_pool;

namespace {
// Owns every group made by getInstance, while _pool only borrows pointers to the free ones.
// Clearing _pool therefore leaves groups that callers still hold valid.
std::vector<std::unique_ptr<GPUSpriteGroup>>& made() {
    static std::vector<std::unique_ptr<GPUSpriteGroup>> all;
    return all;
}
} // namespace

GPUSpriteGroup::GPUSpriteGroup() : id(instance++) {}

GPUSpriteGroup* GPUSpriteGroup::getInstance() {
    GPUSpriteGroup* group = nullptr;
    if (!_pool.empty()) {
        group = _pool.back();
        _pool.pop_back();
    } else {
        made().push_back(std::make_unique<GPUSpriteGroup>());
        group = made().back().get();
    }
    // Also clears _inPool; without that, the next dispose would not pool this object again.
    group->reset();
    return group;
}

void GPUSpriteGroup::resetPool() {
    _pool.clear();
    instance = 0;
}

void GPUSpriteGroup::reset() {
    sprites.clear();
    params.reset();
    _x = _y = 0;
    _scale = 1;
    _rotation = 0;
    _alpha = 1;
    _visible = true;
    _variable = 0;
    _inPool = false;
}

void GPUSpriteGroup::setChannel(int CHANNEL) {
    for (GPUSprite* sprite : sprites)
        sprite->channel = CHANNEL;
}

void GPUSpriteGroup::addSprite(GPUSprite* SPRITE) {
    sprites.push_back(SPRITE);
}

void GPUSpriteGroup::mergeGroup(GPUSpriteGroup* GROUP, bool DISPOSE_GROUP) {
    if (!GROUP) {
        debug("Error. Merging 'null' group to GPUSPriteGroup.id=" + std::to_string(id));
        return;
    }
    sprites.insert(sprites.end(), GROUP->sprites.begin(), GROUP->sprites.end());
    // Must follow the insert, because dispose empties GROUP's list. The sprites themselves live on
    // as members here.
    if (DISPOSE_GROUP) GROUP->dispose(true);
}

void GPUSpriteGroup::variable(double VALUE) {
    _variable = VALUE;
    for (GPUSprite* sprite : sprites)
        sprite->variable(VALUE);
}

void GPUSpriteGroup::alpha(double VALUE) {
    _alpha = VALUE;
    for (GPUSprite* sprite : sprites)
        sprite->alpha(VALUE);
}

void GPUSpriteGroup::visible(bool VALUE) {
    _visible = VALUE;
    for (GPUSprite* sprite : sprites)
        sprite->visible(VALUE);
}

void GPUSpriteGroup::rotation(double VALUE) {
    // Going from 0.5 to 0.75 adds 0.25 to each member, so one at 1 ends at 1.25. Their positions
    // stay.
    double delta = VALUE - _rotation;
    for (GPUSprite* sprite : sprites)
        sprite->rotation(sprite->rotation() + delta);
    _rotation = VALUE;
}

void GPUSpriteGroup::scale(double VALUE) {
    if (VALUE == _scale) return;
    // From 2 to 3 the factor is 1.5, and a member at 4 goes to 6. Distances between members do not
    // scale.
    double factor = VALUE / _scale;
    for (GPUSprite* sprite : sprites) {
        sprite->scaleX(sprite->scaleX() * factor);
        sprite->scaleY(sprite->scaleY() * factor);
    }
    _scale = VALUE;
}

double GPUSpriteGroup::xR() const {
    return roundHalfUp(_x);
}
void GPUSpriteGroup::xR(double VALUE) {
    x(roundHalfUp(VALUE));
}
double GPUSpriteGroup::yR() const {
    return roundHalfUp(_y);
}
void GPUSpriteGroup::yR(double VALUE) {
    y(roundHalfUp(VALUE));
}

void GPUSpriteGroup::x(double VALUE) {
    double delta = VALUE - _x;
    if (delta != 0)
        for (GPUSprite* sprite : sprites)
            sprite->x(sprite->x() + delta);
    _x = VALUE;
}

void GPUSpriteGroup::y(double VALUE) {
    double delta = VALUE - _y;
    if (delta != 0)
        for (GPUSprite* sprite : sprites)
            sprite->y(sprite->y() + delta);
    _y = VALUE;
}

Utils::Rect GPUSpriteGroup::bounds() const {
    // With no members this is an empty box at the absolute origin, seen from the group.
    if (sprites.empty()) return {-_x, -_y, 0, 0};
    double left = 0, right = 0, top = 0, bottom = 0;
    bool first = true;
    for (const GPUSprite* m : sprites) {
        double w = m->width(), h = m->height();
        // With x 10, width 20 and pivot 0.25 the edges are 5 and 25.
        double l = m->x() - w * m->pivotX(), r = m->x() + w * (1 - m->pivotX());
        double t = m->y() - h * m->pivotY(), b = m->y() + h * (1 - m->pivotY());
        // The first member seeds the extremes; starting from zero would pull the origin into the
        // box.
        if (first) {
            left = l, right = r, top = t, bottom = b;
            first = false;
        } else {
            left = std::min(left, l), right = std::max(right, r);
            top = std::min(top, t), bottom = std::max(bottom, b);
        }
    }
    return {left - _x, top - _y, right - left, bottom - top};
}

void GPUSpriteGroup::setPivot(double X, double Y) {
    Utils::Rect b = bounds();
    double px = _x + b.x + b.width * X, py = _y + b.y + b.height * Y;
    for (GPUSprite* m : sprites) {
        // The pivots must change before the position, whose old value they read. For x 10, width
        // 20, pivot 0 and px 20, the pivot becomes 0.5 and the left edge stays at 10.
        m->pivotX(m->pivotX() + (px - m->x()) / m->width());
        m->pivotY(m->pivotY() + (py - m->y()) / m->height());
        m->x(px);
        m->y(py);
    }
}

bool GPUSpriteGroup::hitTest(double X, double Y) {
    Utils::Rect b = bounds();
    return X >= b.x && X < b.x + b.width && Y >= b.y && Y < b.y + b.height;
}

void GPUSpriteGroup::destroy(bool POOL) {
    for (GPUSprite* sprite : sprites)
        sprite->destroy(true);
    // Virtual, so a derived group goes back to its own pool.
    dispose(POOL);
}

void GPUSpriteGroup::dispose(bool POOL) {
    params.reset();
    sprites.clear();
    // A second dispose must not push the pointer twice, or two callers would receive the same
    // group.
    if (POOL && !_inPool) {
        _inPool = true;
        _pool.push_back(this);
    }
}
