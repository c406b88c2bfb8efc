/*
 * Works out where a straight isometric flight through a sprite's home leaves the screen, and turns
 * seconds into whole frames.
 */
#include "pages/main/FlyPath.h"

#include "Engine.h"
#include "platform/tween/Tweens.h"
#include "utils/Rounding.h"

#include <cmath>

FlyPath::Point FlyPath::getPoint(int DIRECTION, double X0, double Y0, double FW, double FH) {
    const double m = std::trunc(10 * Engine::SCALE);
    const double top = -m - FH, bottom = m + Engine::HEIGHT;
    Point p;
    switch (DIRECTION) {
    case UP_LEFT:
        p.x = -m - FW;
        p.y = Y0 - (X0 - p.x) / 2;
        // The side edge is tried first; a point beyond the top is moved back along the slope. With
        // SCALE 1, home (300, 100) and frame 100 x 50, x = -110 gives y = -105, above top = -60,
        // so the result is (-20, -60).
        if (p.y < top) p = {X0 - (Y0 - top) * 2, top};
        break;
    case UP_RIGHT:
        p.x = m + Engine::WIDTH;
        p.y = Y0 + (X0 - p.x) / 2;
        if (p.y < top) p = {X0 + (Y0 - top) * 2, top};
        break;
    case DOWN_RIGHT:
        p.x = m + Engine::WIDTH;
        p.y = Y0 - (X0 - p.x) / 2;
        if (p.y > bottom) p = {X0 - (Y0 - bottom) * 2, bottom};
        break;
    case DOWN_LEFT:
    default:
        p.x = -m - 1.5 * FW;
        p.y = Y0 + (X0 - p.x) / 2;
        if (p.y > bottom) p = {X0 + (Y0 - bottom) * 2, bottom};
        break;
    }
    return p;
}

double FlyPath::frames(double SECONDS) {
    return roundHalfUp(SECONDS * platform::tween::Tweens::FRAMES_PER_SECOND);
}
