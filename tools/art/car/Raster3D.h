#pragma once
// A small software rasteriser for the car art: meshes of smooth parts, a z-buffer at several samples a
// pixel, deferred shading and outlines, projected with the race's isometric world transform.
#include "platform/raster/Bitmap.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace art::car {

struct V3 {
    double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 A, V3 B) {
    return {A.x + B.x, A.y + B.y, A.z + B.z};
}
inline V3 operator-(V3 A, V3 B) {
    return {A.x - B.x, A.y - B.y, A.z - B.z};
}
inline V3 operator*(V3 A, double K) {
    return {A.x * K, A.y * K, A.z * K};
}
inline V3 mul(V3 A, V3 B) {
    return {A.x * B.x, A.y * B.y, A.z * B.z};
}
inline double dot(V3 A, V3 B) {
    return A.x * B.x + A.y * B.y + A.z * B.z;
}
inline V3 cross(V3 A, V3 B) {
    return {A.y * B.z - A.z * B.y, A.z * B.x - A.x * B.z, A.x * B.y - A.y * B.x};
}
inline double length(V3 A) {
    return std::sqrt(dot(A, A));
}
inline V3 normalize(V3 A) {
    const double l = length(A);
    return l > 1e-12 ? A * (1 / l) : V3{0, 0, 1};
}

struct Rgb {
    double r = 0, g = 0, b = 0;
};
inline Rgb operator*(Rgb A, double K) {
    return {A.r * K, A.g * K, A.b * K};
}
inline Rgb operator+(Rgb A, Rgb B) {
    return {A.r + B.r, A.g + B.g, A.b + B.b};
}
inline Rgb mix(Rgb A, Rgb B, double T) {
    return A * (1 - T) + B * T;
}
// 0xRRGGBB.
Rgb hex(uint32_t RGB);

// How a surface looks at one point.
struct Surface {
    Rgb color;
    double specular = 0.25;
    double shininess = 24;
    // 1 shows the colour as it is, unlit (lamps, flames).
    double emissive = 0;
    // Only flames are see-through.
    double alpha = 1;
    // Outlines take the part's colour darkened; false draws none around this point.
    bool outline = true;
};
// Paint at a point of the car (its own coordinates: x forward, y across, z up) with its normal there.
using Paint = std::function<Surface(const V3& POINT, const V3& NORMAL)>;
Paint solid(Rgb COLOR, double SPECULAR = 0.25, double SHININESS = 24);

struct Mesh {
    std::vector<V3> p, n;
    std::vector<std::array<int, 3>> t;
    void append(const Mesh& OTHER);
};

// Mesh makers, in the car's coordinates. Every normal is the smooth one of the shape.
Mesh roundedBox(V3 CENTRE, V3 HALF, double RADIUS, int STEPS = 4);
Mesh ellipsoid(V3 CENTRE, V3 HALF, int STEPS = 10);
// A solid of revolution: the profile's points are (radius, distance along the axis), from one end to
// the other; the surface turns about the axis from A towards B.
Mesh lathe(V3 A, V3 B, const std::vector<std::array<double, 2>>& PROFILE, int SEGMENTS = 20);
// A rod with round ends from A to B.
Mesh tube(V3 A, V3 B, double RADIUS, int SEGMENTS = 10);
// A wheel on an axle across the car (y), centred at CENTRE.
Mesh wheel(V3 CENTRE, double RADIUS, double WIDTH, int SEGMENTS = 24);
// A surface over u, v in [0, 1].
Mesh gridSurface(const std::function<V3(double U, double V)>& AT, int NU, int NV);
// Moves every point through DEFORM; normals follow its local stretch.
Mesh deform(const Mesh& MESH, const std::function<V3(V3)>& DEFORM);
Mesh transformed(const Mesh& MESH, V3 AXIS, double ANGLE, V3 PIVOT, V3 MOVE);

// What a part is for: which pictures of the car it shows in.
enum class Role : uint8_t {
    BODY,  // the body picture
    BRAKE, // a tail lamp: dark in the body picture, lit in the brake-light picture
    DECOR, // on the body, and lit again in the decor picture (light bar lenses)
    SAIL,  // only in the decor picture (the sail and its rig), hidden by the body where behind it
    FLAME_SMALL,
    FLAME_BIG,
};

struct Part {
    Mesh mesh;
    Paint paint;
    Role role = Role::BODY;
    // Parts of one group draw no outline where they meet.
    int group = 0;
    // Sails and other thin sheets are lit from whichever side faces the camera.
    bool twoSided = false;
};

// The projection of a picture: world point (track plane x, y, height z, the car's own units) to pixel.
struct View {
    int width = 0, height = 0; // the frame, in pixels
    double pixelsPerUnit = 1;
    // The world point at the frame's centre, on screen, in units: the picture is anchored there.
    double centreX = 0, centreY = 0;
    int samples = 3; // per pixel side
    // Outline width in pixels.
    double outline = 1;
};

// Screen position (units) of a world point: the race's world transform without its offsets.
inline double screenX(V3 P) {
    return 0.8 * P.x - 0.8 * P.y;
}
inline double screenY(V3 P) {
    return 0.4 * P.x + 0.4 * P.y - P.z;
}

// The light (towards it) and the camera (towards it) in world space. The light is symmetric in x and y
// because the game mirrors half the car's turn: any sideways light would flip at frames 0 and 90.
V3 lightDirection();
V3 viewDirection();

struct Placed {
    const Part* part;
    // Car coordinates to world: rotation about z (cos, sin of the car's axis in the track plane) and a move.
    double c = 1, s = 0;
    V3 move;
};

// The placed parts whose role is in DEPTH_ROLES in a z-buffer, for one view; each picture keeps, of the
// nearest surface at each sample, those whose role is in SHOWN: shaded, outlined, resolved to pixels.
class Raster {
public:
    Raster(std::vector<Placed> PARTS, const View& VIEW, uint32_t DEPTH_ROLES);
    // LIT draws lamps and decor lit (their own pictures), else dark (the body's).
    platform::Bitmap picture(uint32_t SHOWN, bool LIT) const;

private:
    struct Tri {
        int placed;
        int a, b, c;
    };
    struct Sample {
        float depth;
        int tri; // -1: nothing
        float u, v;
    };
    std::vector<Placed> _parts;
    std::vector<std::vector<V3>> _world; // per placed part
    std::vector<Tri> _tris;
    View _view;
    int _x0 = 0, _y0 = 0, _w = 0, _h = 0; // the rendered region, in samples
    std::vector<Sample> _samples;
};
inline uint32_t roleBit(Role R) {
    return 1u << static_cast<unsigned>(R);
}

// Soft glow of a picture's colours around it (brake lights, flames), drawn under the picture.
void addGlow(platform::Bitmap& BITMAP, double RADIUS, double STRENGTH);
// Composites TOP over BOTTOM in place (same size).
void over(platform::Bitmap& BOTTOM, const platform::Bitmap& TOP);

} // namespace art::car
