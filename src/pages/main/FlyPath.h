#pragma once
// Where a menu sprite enters from and leaves to: along the isometric slope (one pixel down per two across)
// through its home, to a point just outside the screen.

class FlyPath {
public:
    static constexpr int UP_LEFT = 0;
    static constexpr int UP_RIGHT = 1;
    static constexpr int DOWN_RIGHT = 2;
    static constexpr int DOWN_LEFT = 3;

    struct Point {
        double x = 0, y = 0;
        bool operator==(const Point&) const = default;
    };

    // The point off screen in DIRECTION from the home (X0, Y0) of a sprite whose unscaled frame is FW x FH.
    // A shadow passes its button's home and frame, so both meet at the same point.
    static Point getPoint(int DIRECTION, double X0, double Y0, double FW, double FH);
    // SECONDS as whole frames at 60 a second: (0.2 + 0.6) * 60 would otherwise land a hair off 48.
    static double frames(double SECONDS);
};
