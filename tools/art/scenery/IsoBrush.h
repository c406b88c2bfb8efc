#pragma once
// Drawing helpers for the isometric scenery, in design pixels. A cell's ground is the 160 x 80 diamond; world
// units run -50..50 across it along x (screen down-right) and y (screen down-left), z is lift in design
// pixels. The light comes from the upper left: tops are brightest, faces towards +y (down-left) lit, faces
// towards +x (down-right) in shade, shadows fall to the lower right.
#include <cairo.h>

#include <cstdint>
#include <vector>

namespace art {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

// 0xRRGGBB.
Rgb hex(uint32_t RGB);
// FACTOR above 1 mixes towards white (2 is white), below 1 darkens (0 is black).
Rgb shade(Rgb C, double FACTOR);
Rgb mix(Rgb A, Rgb B, double T);

struct Pt {
    double x = 0, y = 0;
};

// A polyline of screen points as the current path, closed unless CLOSE is false.
void screenPath(cairo_t* CR, const std::vector<Pt>& POINTS, bool CLOSE = true);

class IsoBrush {
public:
    // CX, CY: the screen point of the cell's ground centre.
    IsoBrush(cairo_t* CR, double CX, double CY);

    cairo_t* cr() const { return _cr; }
    Pt p(double X, double Y, double Z = 0) const;
    double cx() const { return _cx; }
    double cy() const { return _cy; }

    void setColor(Rgb C, double ALPHA = 1.0);
    // Fills the current path and strokes it with a darker rim of the fill.
    void fillOutlined(Rgb FILL, double LINE = 1.6, double ALPHA = 1.0);
    void outline(Rgb FILL, double LINE = 1.6);

    // A soft shadow on the ground around world (X, Y), pushed to the lower right.
    void shadow(double X, double Y, double RX, double RY, double ALPHA = 0.28);
    // An upright box from (X, Y, Z) spanning DX, DY, DZ; only the three visible faces.
    void box(double X, double Y, double Z, double DX, double DY, double DZ, Rgb C, double LINE = 1.6);
    // A gable roof over the box footprint at height Z, ridge along x (or along y when ALONG_Y). The front
    // gable end takes GABLE when its channels are not negative (the wall colour), else the roof's.
    void roof(double X, double Y, double Z, double DX, double DY, double H, Rgb C, bool ALONG_Y = false,
              double OVERHANG = 3, Rgb GABLE = {-1, -1, -1});
    // Upright cylinder around world (X, Y) from Z, radius R, height H; shaded left to right.
    void cylinder(double X, double Y, double Z, double R, double H, Rgb C, double LINE = 1.6);
    // Upright cone (TOP_R 0) or frustum.
    void cone(double X, double Y, double Z, double R, double H, Rgb C, double TOP_R = 0, double LINE = 1.6);
    // A shaded ball in screen pixels, highlight to the upper left.
    void ball(double SX, double SY, double R, Rgb C, double LINE = 1.6, double SQUASH = 1.0);
    // A flat disc lying on the ground (screen ellipse of a world circle) at height Z.
    void disc(double X, double Y, double Z, double R, Rgb C, double LINE = 1.2, double ALPHA = 1.0);
    // A soft irregular patch lying on the ground: world radius R with a seeded wobble.
    void patchPath(double X, double Y, double R, int SEED, double WOBBLE = 0.18, double Z = 0);
    // A world polygon at height Z as the current path.
    void polyPath(const std::vector<Pt>& WORLD, double Z = 0);
    void line(Pt A, Pt B, Rgb C, double WIDTH, double ALPHA = 1.0);
    // A pennant-free pole: thin cylinder.
    void pole(double X, double Y, double Z, double H, double R, Rgb C);

private:
    cairo_t* _cr;
    double _cx, _cy;
};

} // namespace art
