/*
 * Evaluates a chain of cubic curves point by point and measures it by adding up straight chords.
 * segment() picks the four vectors of a stretch, pointAt() and derivativeAt() evaluate them, and
 * the public queries build on these. update() has to run after the last addControlPoint(), because
 * the length table and total are not refreshed by adding points; the two setters rerun it
 * themselves. getVectorAtNext() walks the live curve and takes only the total from that work,
 * while getDistanceAt() reads the table alone.
 */
#include "logic/BezierTool.h"

#include <cmath>

namespace {
double bezier(double P0, double P1, double P2, double P3, double T) {
    return T * T * T * (P3 + 3 * (P1 - P2) - P0) + 3 * T * T * (P0 - 2 * P1 + P2) + 3 * T * (P1 - P0) + P0;
}
// A third of the derivative, as the difference of two quadratic Bézier values.
double derivative(double P0, double P1, double P2, double P3, double T) {
    // The weights are (1-T)², 2T(1-T) and T²; at T = 0.5 they are 0.25, 0.5 and 0.25. The missing
    // factor 3 does no harm as long as callers use only ratios, as both atan2 calls do.
    const double u = T * T - 2 * T + 1, v = -2 * (T * T - T), s = T * T;
    return (u * P1 + v * P2 + s * P3) - (u * P0 + v * P1 + s * P2);
}
// fmod keeps the sign of its input, so negatives need N added: P = -0.25 with N = 4 floors to -1
// and becomes 3.
double floorMod(double P, int N) {
    const double k = std::fmod(std::floor(P), static_cast<double>(N));
    return k < 0 ? k + N : k;
}
} // namespace

// The pointers are stored, not the values, so the vectors must outlive the path or destroy() must
// come first.
void BezierTool::addControlPoint(Vect* POINT, Vect* HANDLE_IN, Vect* HANDLE_OUT) {
    _points.push_back(CPoint{POINT, HANDLE_IN, HANDLE_OUT});
}

// The last segment wraps to point 0: with four points, K = 3 runs from point 3 to point 0.
void BezierTool::segment(int K, const Vect*& P0, const Vect*& P1, const Vect*& P2, const Vect*& P3) const {
    const CPoint& a = _points[K];
    const CPoint& b = _points[(K + 1) % _points.size()];
    P0 = a.pos;
    P1 = a.posNext;
    P2 = b.posPrev;
    P3 = b.pos;
}

BezierTool::Point3 BezierTool::pointAt(int K, double T) const {
    const Vect *p0, *p1, *p2, *p3;
    segment(K, p0, p1, p2, p3);
    return {bezier(p0->x, p1->x, p2->x, p3->x, T), bezier(p0->y, p1->y, p2->y, p3->y, T),
            bezier(p0->z, p1->z, p2->z, p3->z, T)};
}

BezierTool::Point3 BezierTool::derivativeAt(int K, double T) const {
    const Vect *p0, *p1, *p2, *p3;
    segment(K, p0, p1, p2, p3);
    return {derivative(p0->x, p1->x, p2->x, p3->x, T), derivative(p0->y, p1->y, p2->y, p3->y, T),
            derivative(p0->z, p1->z, p2->z, p3->z, T)};
}

double BezierTool::headingAt(int K, double T) const {
    const Point3 d = derivativeAt(K, T);
    // With x as the first argument the angle is 0 along +y and π/2 along +x.
    return std::atan2(d.x, d.y);
}

void BezierTool::update() {
    const int n = numSegments();
    if (n < 2) return;
    _distances.clear();
    _distances.push_back(0);
    double total = 0, remainder = 0;
    Point3 prev = pointAt(0, 0);
    for (int k = 0; k < n; ++k) {
        // Repeated addition, not i·step: stored ghosts and driver data depend on these exact samples.
        for (double t = 0; t < 1; t += _precision) {
            // t stops short of 1 because that point is the next segment's t = 0; prev survives the
            // change of k, so the chord over the joint counts.
            const Point3 p = pointAt(k, t);
            const double dx = p.x - prev.x, dy = p.y - prev.y, dz = p.z - prev.z;
            const double chord = std::sqrt(dx * dx + dy * dy + dz * dz);
            total += chord;
            remainder += chord;
            // The surplus carries over, so 5.3 px with a step of 5 leaves 0.3 and errors do not
            // add up. One sample adds at most one entry, so entry j means j steps only while
            // chords stay shorter than the step.
            if (remainder >= _distanceStep) {
                _distances.push_back(k + t);
                remainder -= _distanceStep;
            }
            prev = p;
        }
    }
    _distances.push_back(n);
    _distanceTotal = total;
}

double BezierTool::getVectorAtNext(double PROGRESS, double DISTANCE, Vect& VECTOR) const {
    const int n = numSegments();
    if (n == 0) return PROGRESS;
    int k = static_cast<int>(floorMod(PROGRESS, n));
    // Must agree with k: on four segments -0.25 gives k = 3 and t = 0.75.
    double t = std::fmod(PROGRESS, 1.0);
    if (t < 0) t += 1;
    // A path of length 0 would never give up a positive distance: answer as for a distance of 0.
    if (DISTANCE == 0 || !(_distanceTotal > 0)) {
        const Point3 p = pointAt(k, t);
        VECTOR.x = p.x;
        VECTOR.y = p.y;
        VECTOR.z = p.z;
        VECTOR.w = headingAt(k, t);
        return PROGRESS;
    }
    double walked = 0;
    bool first = true;
    Point3 prev{};
    for (;;) {
        for (; t < 1; t += _precision) {
            const Point3 p = pointAt(k, t);
            if (!first) {
                const double dx = p.x - prev.x, dy = p.y - prev.y, dz = p.z - prev.z;
                walked += std::sqrt(dx * dx + dy * dy + dz * dz);
                if (walked >= DISTANCE) {
                    VECTOR.x = p.x;
                    VECTOR.y = p.y;
                    VECTOR.z = p.z;
                    VECTOR.w = headingAt(k, t);
                    // This is the first sample at or past DISTANCE, so the move can overshoot by
                    // up to one chord.
                    return k + t;
                }
            }
            first = false;
            prev = p;
        }
        k = (k + 1) % n;
        t = 0;
    }
}

double BezierTool::getDistanceAt(double PROGRESS, double PREV_DISTANCE) const {
    const int size = distancePrecalcSize();
    if (size == 0) return _distanceTotal;
    // PREV_DISTANCE only tells where to start searching: 52 with a step of 5 starts at entry 10.
    long long j0 = static_cast<long long>(std::floor(PREV_DISTANCE / _distanceStep)) % size;
    if (j0 < 0) j0 += size;
    for (int i = 0; i <= size - 2; ++i) {
        const int j = static_cast<int>((j0 + i) % size);
        if (_distances[j] < PROGRESS && PROGRESS <= _distances[(j + 1) % size]) return j * _distanceStep;
    }
    // PROGRESS 0 has no entry below it and so is answered with the full length.
    return _distanceTotal;
}

double BezierTool::getZAngle(double PROGRESS) const {
    const int n = numSegments();
    if (n == 0) return 0;
    const int k = static_cast<int>(floorMod(PROGRESS, n));
    double t = std::fmod(PROGRESS, 1.0);
    if (t < 0) t += 1;
    const Vect *p0, *p1, *p2, *p3;
    segment(k, p0, p1, p2, p3);
    const Point3 d = derivativeAt(k, t);
    // Exact equality: the pieces put the points of a segment along x on one y exactly.
    const double run = p0->y == p1->y ? std::fabs(d.x) : std::fabs(d.y);
    // run is never negative, so the sign comes from d.z alone, whichever way the segment points.
    return std::atan2(d.z, run);
}

void BezierTool::setPrecision(double VALUE) {
    if (!(VALUE > 0)) return; // a step of 0 would never leave a segment
    _precision = VALUE;
    update();
}

void BezierTool::setDistancePrecalcStep(double VALUE) {
    if (!(VALUE > 0)) return; // a step of 0 or below would give every sample an entry and no grid to search
    _distanceStep = VALUE;
    update();
}

void BezierTool::destroy() {
    _distances.clear();
    for (CPoint& p : _points)
        p = CPoint{};
    _points.clear();
    _distanceTotal = 0;
}
