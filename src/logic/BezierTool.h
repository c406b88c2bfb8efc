#pragma once
#include "logic/Vect.h"

#include <vector>

// The closed rail path of a race: cubic Bézier segments in 3D through control points whose vectors belong to
// the road pieces, with an arc-length table built once by update(). Progress p: segment floor(p), parameter
// p mod 1. Distances are world pixels, summed as straight chords between samples.
class BezierTool {
public:
    BezierTool() = default;
    BezierTool(const BezierTool&) = delete;
    BezierTool& operator=(const BezierTool&) = delete;

    void addControlPoint(Vect* POINT, Vect* HANDLE_IN, Vect* HANDLE_OUT);
    void update();

    // Moves DISTANCE forward from PROGRESS; writes the point there into VECTOR x, y, z and the heading into
    // w.
    double getVectorAtNext(double PROGRESS, double DISTANCE, Vect& VECTOR) const;
    double getDistanceAt(double PROGRESS, double PREV_DISTANCE) const;
    double getZAngle(double PROGRESS) const;

    double distanceTotal() const { return _distanceTotal; }
    int numSegments() const { return static_cast<int>(_points.size()); }
    double precision() const { return _precision; }
    void setPrecision(double VALUE);
    double distancePrecalcStep() const { return _distanceStep; }
    void setDistancePrecalcStep(double VALUE);
    int distancePrecalcSize() const { return static_cast<int>(_distances.size()); }

    void destroy();

private:
    struct CPoint {
        Vect* pos = nullptr;
        Vect* posPrev = nullptr;
        Vect* posNext = nullptr;
    };
    struct Point3 {
        double x, y, z;
    };

    void segment(int K, const Vect*& P0, const Vect*& P1, const Vect*& P2, const Vect*& P3) const;
    Point3 pointAt(int K, double T) const;
    Point3 derivativeAt(int K, double T) const;
    double headingAt(int K, double T) const;

    double _precision = 0.002;
    std::vector<CPoint> _points;
    std::vector<double> _distances;
    double _distanceStep = 5;
    double _distanceTotal = 0;
};
