/*
 * Builds the drawing matrix and, in the same pass, the inverse that takes a touch back to the
 * quad's own coordinates. hitTest relies on that stored inverse, so getTransformMatrix has to run
 * first and again after a change of shape.
 */
#include "core/GPUSpriteTransformed.h"

#include <cmath>
#include <numbers>

namespace {
// FIRST, then SECOND.
Matrix concat(const Matrix& FIRST, const Matrix& SECOND) {
    const Matrix& m = FIRST;
    const Matrix& n = SECOND;
    return Matrix(n.a * m.a + n.c * m.b, n.b * m.a + n.d * m.b, n.a * m.c + n.c * m.d, n.b * m.c + n.d * m.d,
                  n.a * m.tx + n.c * m.ty + n.tx, n.b * m.tx + n.d * m.ty + n.ty);
}

// A singular matrix (a zero scale) maps everything far outside any box.
Matrix inverse(const Matrix& M) {
    const double det = M.a * M.d - M.b * M.c;
    // The zero coefficients and infinite offset make each mapped coordinate fail the upper bound
    // in hitTest.
    if (det == 0 || !std::isfinite(det)) return Matrix(0, 0, 0, 0, INFINITY, INFINITY);
    const double a = M.d / det, b = -M.b / det, c = -M.c / det, d = M.a / det;
    return Matrix(a, b, c, d, -(a * M.tx + c * M.ty), -(b * M.tx + d * M.ty));
}

constexpr double QUARTER = std::numbers::pi / 4;
constexpr double SQRT_HALF = 0.7071067811865476;
} // namespace

GPUSpriteTransformed::GPUSpriteTransformed(std::shared_ptr<GPUTexture> TEXTURE) {
    init(std::move(TEXTURE));
}

void GPUSpriteTransformed::getTransformMatrix(Matrix& MATRIX) {
    const Utils::Rect f = frame();
    Matrix local;
    // Puts the pivot at the origin, so the scales and turns below act around it.
    local.translate(-_pivotX * f.width - f.x, -_pivotY * f.height - f.y);
    if (transformImage) {
        local.rotate(-QUARTER);
        if (rotate != 0) local.rotate(rotate);
        // Has to come after the turns: a square of side 10 is then about 14.1 wide and 7.1 high.
        local.scale(1, 0.5);
    }
    if (_scaleX != 1 || _scaleY != 1) local.scale(_scaleX, _scaleY);
    if (_rotation != 0) local.rotate(_rotation);

    Matrix drawn = concat(MATRIX, local);
    drawn.translate(_x, _y);
    MATRIX = drawn;

    if (transformImage) {
        // Taken without the position, which hitTest subtracts itself, so a later move needs no new
        // matrix.
        _m = inverse(local);
    } else if (touchable) {
        // Fits a diamond to a picture twice as wide as high: 100 x 50 is scaled to about 70.7 x
        // 70.7, and the turn and squash make it 100 x 50 again. Here the position is part of the
        // inverse.
        Matrix box = local;
        box.scale(SQRT_HALF, 2 * SQRT_HALF);
        box.rotate(-QUARTER);
        box.scale(1, 0.5);
        box.translate(_x, _y + f.height / 2);
        _m = inverse(box);
    }
}

bool GPUSpriteTransformed::hitTest(double X, double Y) {
    const Utils::Rect f = frame();
    if (transformImage) {
        const double px = X - _x, py = Y - _y;
        const double u = _m.transformX(px, py), v = _m.transformY(px, py);
        return f.x - hitMarginLeft <= u && u <= f.x + f.width + hitMarginRight && f.y - hitMarginTop <= v &&
               v <= f.y + f.height + hitMarginBottom;
    }
    const double u = _m.transformX(X, Y), v = _m.transformY(X, Y);
    // The frame box where the drawing puts it in the quad's own coordinates, as with transformImage.
    return f.x <= u && u <= f.x + f.width && f.y <= v && v <= f.y + f.height;
}

void GPUSpriteTransformed::destroy(bool) {
    _m = Matrix();
    GPUSprite::destroy(false);
}
