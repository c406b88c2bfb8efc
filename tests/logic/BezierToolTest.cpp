#include "logic/BezierTool.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {
// A closed path through straight segments: each corner's handles lie on the segment lines at a third.
struct Polygon {
    std::vector<Vect> pos, in, out;
    BezierTool path;
    explicit Polygon(const std::vector<std::array<double, 3>>& CORNERS) {
        const size_t n = CORNERS.size();
        pos.reserve(n), in.reserve(n), out.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            const auto& c = CORNERS[i];
            const auto& nx = CORNERS[(i + 1) % n];
            const auto& pv = CORNERS[(i + n - 1) % n];
            pos.emplace_back(c[0], c[1], c[2]);
            out.emplace_back(c[0] + (nx[0] - c[0]) / 3, c[1] + (nx[1] - c[1]) / 3, c[2] + (nx[2] - c[2]) / 3);
            in.emplace_back(c[0] + (pv[0] - c[0]) / 3, c[1] + (pv[1] - c[1]) / 3, c[2] + (pv[2] - c[2]) / 3);
        }
        for (size_t i = 0; i < n; ++i)
            path.addControlPoint(&pos[i], &in[i], &out[i]);
        path.update();
    }
};
} // namespace

TEST(BezierTool, HeadingsOfStraightSegments) {
    // Square run +x, +y, -x, -y, so segment 0 heads +x, 1 +y, 2 -x, 3 -y.
    Polygon sq({{0, 0, 0}, {300, 0, 0}, {300, 300, 0}, {0, 300, 0}});
    const double pi = std::numbers::pi;
    struct Case {
        double progress, heading;
    } cases[] = {{0.5, pi / 2}, {1.5, 0}, {2.5, -pi / 2}};
    Vect v;
    for (const Case& c : cases) {
        sq.path.getVectorAtNext(c.progress, 0, v);
        EXPECT_NEAR(v.w, c.heading, 1e-12) << c.progress;
    }
    sq.path.getVectorAtNext(3.5, 0, v);
    EXPECT_NEAR(std::fabs(v.w), pi, 1e-12);
    // The chord from the last sample back to the start does not count.
    EXPECT_NEAR(sq.path.distanceTotal(), 1200 - 0.6, 1e-6);
}

TEST(BezierTool, DistanceZeroKeepsProgressUnreduced) {
    Polygon sq({{0, 0, 0}, {300, 0, 0}, {300, 300, 0}, {0, 300, 0}});
    Vect v;
    EXPECT_EQ(sq.path.getVectorAtNext(5.25, 0, v), 5.25);
    EXPECT_NEAR(v.x, 300, 1e-9); // segment 1 at t = 0.25
    EXPECT_NEAR(v.y, 75, 1e-9);
    Vect w;
    sq.path.getVectorAtNext(1.25, 0, w);
    EXPECT_EQ(v.y, w.y);
}

TEST(BezierTool, WalksMoveBySamplesAndWrapAtTheEnd) {
    Polygon sq({{0, 0, 0}, {300, 0, 0}, {300, 300, 0}, {0, 300, 0}});
    Vect v;
    // One chord or less moves to the next sample.
    EXPECT_DOUBLE_EQ(sq.path.getVectorAtNext(0, 0.1, v), 0.002);
    // From the last segment past the end: on segment 0 again, smaller than where it started.
    const double p = sq.path.getVectorAtNext(3.9, 100, v);
    EXPECT_LT(p, 3.9);
    EXPECT_GE(p, 0);
    EXPECT_LT(p, 1);
    // Walked length overshoots by less than a chord.
    const double from = sq.path.getDistanceAt(1.0, 0);
    const double to = sq.path.getDistanceAt(sq.path.getVectorAtNext(1.0, 50, v), from);
    EXPECT_NEAR(to - from, 50, 5);
}

TEST(BezierTool, DistanceTableEdges) {
    Polygon sq({{0, 0, 0}, {300, 0, 0}, {300, 300, 0}, {0, 300, 0}});
    EXPECT_EQ(sq.path.getDistanceAt(0, 0), sq.path.distanceTotal());
    EXPECT_EQ(sq.path.getDistanceAt(0.001, 0), 0);
    EXPECT_EQ(sq.path.getDistanceAt(1.51, 0), 450);
    // Searched circularly from the caller's last distance.
    EXPECT_EQ(sq.path.getDistanceAt(1.51, 1100), 450);
    EXPECT_EQ(sq.path.distancePrecalcSize(), static_cast<int>(sq.path.distanceTotal() / 5) + 2);

    Vect a(0, 0, 0), b(10, 0, 0);
    BezierTool one;
    one.addControlPoint(&a, &a, &b);
    one.update();
    EXPECT_EQ(one.distancePrecalcSize(), 0);
    EXPECT_EQ(one.distanceTotal(), 0);
    EXPECT_EQ(one.getDistanceAt(0.5, 0), 0);
}

TEST(BezierTool, StepSettersRebuildTheTableAndIgnoreStepsNotAboveZero) {
    Polygon sq({{0, 0, 0}, {300, 0, 0}, {300, 300, 0}, {0, 300, 0}});
    sq.path.setDistancePrecalcStep(10);
    sq.path.setPrecision(0.001);
    const double total = sq.path.distanceTotal();
    for (double bad : {0.0, -5.0, std::nan("")}) {
        sq.path.setDistancePrecalcStep(bad);
        sq.path.setPrecision(bad);
        EXPECT_EQ(sq.path.distancePrecalcStep(), 10) << bad;
        EXPECT_EQ(sq.path.precision(), 0.001) << bad;
        EXPECT_EQ(sq.path.distancePrecalcSize(), static_cast<int>(sq.path.distanceTotal() / 10) + 2) << bad;
        EXPECT_EQ(sq.path.distanceTotal(), total) << bad;
        EXPECT_EQ(sq.path.getDistanceAt(1.51, 1e9), 450) << bad;
    }
}

TEST(BezierTool, PitchFollowsTheRise) {
    // Level along x, climbing along y, level back, falling back.
    Polygon ramp({{0, 0, 0}, {300, 0, 0}, {300, 400, 80}, {0, 400, 80}, {0, 200, 0}});
    EXPECT_NEAR(ramp.path.getZAngle(0.5), 0, 1e-12);
    EXPECT_NEAR(ramp.path.getZAngle(1.5), std::atan2(80.0, 400.0), 1e-12);
    EXPECT_NEAR(ramp.path.getZAngle(2.5), 0, 1e-12);
    EXPECT_LT(ramp.path.getZAngle(3.5), 0);
}

TEST(BezierTool, ZeroLengthPathAnswersWithoutWalking) {
    Vect a(5, 5, 0);
    BezierTool dot;
    dot.addControlPoint(&a, &a, &a);
    dot.addControlPoint(&a, &a, &a);
    dot.update();
    Vect v;
    EXPECT_EQ(dot.getVectorAtNext(0.5, 10, v), 0.5);
    EXPECT_EQ(v.x, 5);
}
