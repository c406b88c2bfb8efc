/*
 * Builds the car models as lists of parts, where a part is a triangle mesh with a paint, a role
 * and a group number. One builder per car places its shapes in car coordinates, and small helpers
 * add the wheels, lamps and bent hulls that several cars share. Paints are functions of point and
 * normal that run later, while Raster::picture() shades, so they hold their data by value. The
 * role lets a picture show or leave out a part, and the group decides where dark lines appear
 * between parts. buildCarModel() picks the builder by id and stamps the id on the result.
 */
#include "art/car/CarModels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace art::car {

namespace {

constexpr double PI = std::numbers::pi;

// Parts with the same group number merge into one shape in the outline step of Raster::picture():
// a line appears between them just where the depth jumps by more than 3 units. Parts of different
// groups get a line wherever one passes in front of the other. The default group 0 is the painted
// bodywork.
Part part(Mesh MESH, Paint PAINT, Role ROLE = Role::BODY, int GROUP = 0, bool TWO_SIDED = false) {
    Part p;
    p.mesh = std::move(MESH);
    p.paint = std::move(PAINT);
    p.role = ROLE;
    p.group = GROUP;
    p.twoSided = TWO_SIDED;
    return p;
}

Paint glass() {
    return solid(hex(0x2d4660), 0.9, 50);
}
Paint chrome() {
    return solid(hex(0xd5dbe2), 0.8, 30);
}
// GLOW is the share of the flat colour mixed over the shaded one, so 0.55 keeps a lamp bright on
// its dark side. On BRAKE and DECOR parts picture() sets it to 0 when unlit and raises it to at
// least 0.8 when lit, so there the value given here hardly counts.
Paint lamp(Rgb COLOR, double GLOW) {
    Surface s;
    s.color = COLOR;
    s.specular = 0.5;
    s.shininess = 30;
    s.emissive = GLOW;
    return [s](const V3&, const V3&) { return s; };
}

// Tyre and hub by the distance from the axle; KNOBS puts tread blocks on the running face.
Paint wheelPaint(V3 CENTRE, double RADIUS, Rgb HUB, bool KNOBS) {
    // P arrives in car coordinates, before the car is turned to its heading, so it can be compared
    // directly with CENTRE, and the tread stays fixed to the wheel in all frames.
    return [=](const V3& P, const V3& N) {
        Surface s;
        const double dx = P.x - CENTRE.x, dz = P.z - CENTRE.z;
        const double r = std::sqrt(dx * dx + dz * dz) / RADIUS;
        // The hub is the area within 0.56 of the radius that faces sideways. With a radius of 5.5
        // it ends 3.1 units from the axle, on the slope that wheel() puts between 0.5 and 0.62 of
        // the radius, so change the two together. Inside 0.18 a darker cap is painted.
        if (r < 0.56 && std::fabs(N.y) > 0.5) {
            s.color = r < 0.18 ? HUB * 0.7 : HUB;
            s.specular = 0.6;
            s.shininess = 30;
            return s;
        }
        s.color = hex(0x2b2c31);
        s.specular = 0.1;
        s.shininess = 8;
        // The sine runs through 14 periods round the tyre and exceeds 0.2 for about 44% of each,
        // which gives 14 lighter blocks with slightly wider dark gaps. The test on N.y keeps them
        // off the side walls.
        if (KNOBS && std::fabs(N.y) < 0.75 && std::sin(std::atan2(dz, dx) * 14) > 0.2)
            s.color = hex(0x45464c);
        return s;
    };
}

// Wheel centres sit at a height equal to their radius, so the tyres touch the ground at z 0
// whatever their size. All wheels share group 1.
void addWheels(std::vector<Part>& PARTS, double FRONT_X, double REAR_X, double Y, double R, double W, Rgb HUB,
               bool KNOBS = false, double REAR_R = 0, double REAR_W = 0, double REAR_Y = 0) {
    for (int side = -1; side <= 1; side += 2) {
        const V3 f{FRONT_X, side * Y, R};
        PARTS.push_back(part(wheel(f, R, W), wheelPaint(f, R, HUB, KNOBS), Role::BODY, 1));
        // A rear value of 0 means "same as the front". The hot rod passes 7, 7.5 and 13 and so
        // gets rear wheels that are larger, fatter and further out than its front ones of 4.5, 3.6
        // and 10.5.
        const double rr = REAR_R > 0 ? REAR_R : R, rw = REAR_W > 0 ? REAR_W : W, ry = REAR_Y > 0 ? REAR_Y : Y;
        const V3 b{REAR_X, side * ry, rr};
        PARTS.push_back(part(wheel(b, rr, rw), wheelPaint(b, rr, HUB, KNOBS), Role::BODY, 1));
    }
}

// Narrows and lowers a body towards its nose from X0 on, reaching the given fractions at X1.
std::function<V3(V3)> nose(double X0, double X1, double NARROW, double LOWER, double BASE_Z) {
    // BASE_Z is the height that stays put while the rest closes in on it. For the roadster (0.25,
    // 0.4, base 3) the top edge at x 5.5 goes from y 13, z 12 to y 9.75, z 8.4, while the
    // underside at z 3 stays level. Squaring t makes the bend start with zero slope, so no crease
    // shows at X0. X0 and X1 must differ.
    return [=](V3 P) {
        const double t = std::clamp((P.x - X0) / (X1 - X0), 0.0, 1.0);
        const double e = t * t;
        return V3{P.x, P.y * (1 - NARROW * e), BASE_Z + (P.z - BASE_Z) * (1 - LOWER * e)};
    };
}

// A boat's hull: a pointed bow from X0 to the stem at X1, the bow a little raised.
std::function<V3(V3)> bow(double X0, double X1, double LIFT) {
    // The sides close by 88% at most, so a half width of 11 still leaves 1.32 at the stem. Closing
    // fully would flatten the sideways direction to nothing, and deform() needs that direction to
    // work out the normals.
    return [=](V3 P) {
        const double t = std::clamp((P.x - X0) / (X1 - X0), 0.0, 1.0);
        const double narrow = std::pow(t, 1.7) * 0.88;
        return V3{P.x, P.y * (1 - narrow), P.z + LIFT * t * t};
    };
}

// The corner radius is 0.9 of the smallest half size, which makes the lamps almost pill-shaped.
// Role BRAKE keeps them apart from the body, so that a lit picture of the lamps alone can be made
// from the same model.
void addTailLamps(std::vector<Part>& PARTS, double X, double Y, double Z, V3 HALF, Rgb COLOR) {
    for (int side = -1; side <= 1; side += 2)
        PARTS.push_back(part(roundedBox({X, side * Y, Z}, HALF, std::min({HALF.x, HALF.y, HALF.z}) * 0.9, 2),
                             lamp(COLOR, 0), Role::BRAKE, 5));
}

// Headlamps have role BODY, so they look the same in lit and unlit pictures. The ellipsoid is
// flattened along x to 0.6 of R, which lets it sit against the nose instead of sticking out as a
// ball.
void addHeadLamps(std::vector<Part>& PARTS, double X, double Y, double Z, double R) {
    for (int side = -1; side <= 1; side += 2)
        PARTS.push_back(part(ellipsoid({X, side * Y, Z}, {R * 0.6, R, R * 0.8}, 4), lamp(hex(0xfff3c4), 0.55),
                             Role::BODY, 6));
}

// The red roadster: long bonnet, open cockpit, white racing stripes.
CarModel ranger() {
    CarModel m;
    m.look = "red roadster";
    const Rgb red = hex(0xd8262b);
    Paint body = [red](const V3& P, const V3& N) {
        Surface s;
        // Two stripes, each 2.8 wide with a red gap of 2.4 between them, on faces that look
        // upwards. The paint sees the points after nose() has bent the mesh, so the stripes keep
        // their width while the bonnet narrows.
        s.color = (std::fabs(P.y) > 1.2 && std::fabs(P.y) < 4 && N.z > 0.55) ? hex(0xf4f1ea) : red;
        s.specular = 0.45;
        s.shininess = 26;
        return s;
    };
    m.parts.push_back(
        part(deform(roundedBox({-22, 0, 7.5}, {27.5, 13, 4.5}, 4), nose(-12, 5.5, 0.25, 0.4, 3)), body));
    // The wheel arches sit over the axles at x -6 and -38 and swell out to y 15, past the body's
    // 13. They use the body's paint and group, so they blend into it without a line along the
    // seam.
    for (double x : {-6.0, -38.0})
        for (int side = -1; side <= 1; side += 2)
            m.parts.push_back(part(ellipsoid({x, side * 10.5, 7.5}, {8.5, 4.5, 5}, 8), body));
    addWheels(m.parts, -6, -38, 12.5, 5.5, 5, hex(0xc9ced6));
    m.parts.push_back(
        part(roundedBox({-29, 0, 11}, {6.5, 8.5, 1.6}, 1.4), solid(hex(0x3a2a24), 0.1), Role::BODY, 2));
    m.parts.push_back(
        part(roundedBox({-36.5, 0, 13}, {1.8, 7.5, 2.6}, 1.5), solid(hex(0x30302f), 0.2), Role::BODY, 2));
    // A negative angle about the y axis tips the top backwards. The pivot lies near the lower
    // edge, so the foot of the screen stays in place while its top, 6.2 above the pivot, moves
    // about 3.2 back and ends near z 16.8.
    m.parts.push_back(part(
        transformed(roundedBox({-21, 0, 14.5}, {0.8, 10, 3.2}, 0.7), {0, 1, 0}, -0.55, {-21, 0, 11.5}, {}),
        glass(), Role::BODY, 3));
    m.parts.push_back(part(tube({5.6, -10.5, 4}, {5.6, 10.5, 4}, 1.1), chrome(), Role::BODY, 4));
    m.parts.push_back(part(tube({-49.8, -11, 4.5}, {-49.8, 11, 4.5}, 1.0), chrome(), Role::BODY, 4));
    addHeadLamps(m.parts, 3.2, 8, 7, 2.1);
    addTailLamps(m.parts, -49.3, 8.5, 8, {0.9, 2.6, 1.4}, hex(0xd0201c));
    return m;
}

// The dune buggy: a small orange tub under a roll cage, big knobbly wheels, engine out at the back.
CarModel buggy() {
    CarModel m;
    m.look = "dune buggy";
    const Paint tub = solid(hex(0xf29a1e), 0.45, 24);
    m.parts.push_back(
        part(deform(roundedBox({-23, 0, 8.5}, {19, 9.5, 4}, 3), nose(-16, -4, 0.25, 0.3, 4)), tub));
    // Here the angle is positive and the pivot is the box's own centre, so the front end dips by
    // about 2 units and the rear end rises as much.
    m.parts.push_back(
        part(transformed(roundedBox({-3, 0, 8}, {6, 8, 2.6}, 2), {0, 1, 0}, 0.35, {-3, 0, 8}, {}), tub));
    addWheels(m.parts, -5, -40, 13.5, 7.5, 7, hex(0xf6d23c), true);
    m.parts.push_back(
        part(roundedBox({-27, 0, 12}, {5, 6, 2.4}, 2), solid(hex(0x2f3440), 0.2), Role::BODY, 2));
    // The eight bars are gathered in one mesh and so form one group, which keeps lines from being
    // drawn at the joints. Bars that meet share an end point, and the round ends that tube() makes
    // fill the corners.
    const Paint cage = solid(hex(0x2c2f36), 0.5, 30);
    const double r = 0.9;
    Mesh bars;
    for (int side = -1; side <= 1; side += 2) {
        bars.append(tube({-33, side * 8.0, 11}, {-33, side * 6.5, 21}, r, 8));
        bars.append(tube({-17, side * 8.5, 11}, {-20, side * 6.0, 20}, r, 8));
        bars.append(tube({-33, side * 6.5, 21}, {-20, side * 6.0, 20}, r, 8));
    }
    bars.append(tube({-33, -6.5, 21}, {-33, 6.5, 21}, r, 8));
    bars.append(tube({-20, -6.0, 20}, {-20, 6.0, 20}, r, 8));
    m.parts.push_back(part(bars, cage, Role::BODY, 7));
    m.parts.push_back(part(roundedBox({-43.5, 0, 11.5}, {4, 6, 3.2}, 1.5), chrome(), Role::BODY, 4));
    m.parts.push_back(part(tube({-45, 3.5, 15}, {-49, 3.5, 17}, 1.0), chrome(), Role::BODY, 4));
    m.parts.push_back(part(tube({-45, -3.5, 15}, {-49, -3.5, 17}, 1.0), chrome(), Role::BODY, 4));
    addHeadLamps(m.parts, 3, 5.5, 9.5, 1.8);
    addTailLamps(m.parts, -42.6, 8.2, 11, {1.0, 1.6, 1.6}, hex(0xd0201c));
    // The wheels reach out to y 17, so the shadow is wider than the default of 14.
    m.shadowHalfWidth = 16;
    return m;
}

// The police car: black and white sedan with a red and blue light bar on the roof.
CarModel enforcer() {
    CarModel m;
    m.look = "police car";
    Paint body = [](const V3& P, const V3& N) {
        Surface s;
        // The white doors are paint, not geometry: side-facing points between x -34 and -11, a
        // stretch that lies between the two axles. Moving the wheels or the body means moving
        // these limits too.
        const bool door = P.x > -34 && P.x < -11 && std::fabs(N.z) < 0.6;
        s.color = door ? hex(0xf1f2f4) : hex(0x20242e);
        s.specular = 0.5;
        s.shininess = 28;
        return s;
    };
    m.parts.push_back(
        part(deform(roundedBox({-22, 0, 7.5}, {27.5, 13, 5}, 3.2), nose(-8, 5.5, 0.12, 0.25, 3)), body));
    Paint cabin = [](const V3&, const V3& N) {
        Surface s;
        // One rounded box serves as roof and windows. Faces that look up are painted as white
        // roof, and the rest as glass.
        if (N.z > 0.62) {
            s.color = hex(0xf1f2f4);
            s.specular = 0.4;
        } else {
            s.color = hex(0x2d4660);
            s.specular = 0.9;
            s.shininess = 50;
        }
        return s;
    };
    // The taper grows from nothing at z 12 to its full amount at z 18. Lengthwise it shrinks
    // towards x -24, the cabin's centre, taking the half length from 12 to about 9.4 and the half
    // width from 11.5 to 10. This is what slants the front and rear windows.
    auto roofTaper = [](V3 P) {
        const double t = std::clamp((P.z - 12) / 6, 0.0, 1.0);
        return V3{-24 + (P.x + 24) * (1 - 0.22 * t), P.y * (1 - 0.13 * t), P.z};
    };
    m.parts.push_back(
        part(deform(roundedBox({-24, 0, 15}, {12, 11.5, 3.4}, 2.6), roofTaper), cabin, Role::BODY, 3));
    m.parts.push_back(
        part(roundedBox({-24, 0, 19}, {2.6, 8.2, 1.0}, 0.9), solid(hex(0x2b2e36), 0.4), Role::BODY, 8));
    // The two lights have role DECOR, unlike the dark base under them, so they can be left out of
    // the body picture and drawn lit by themselves. In an unlit picture they show at 55% of their
    // colour.
    m.parts.push_back(
        part(roundedBox({-24, 4.2, 20}, {2.2, 3.6, 1.3}, 1.1), lamp(hex(0xe8262a), 0.3), Role::DECOR, 9));
    m.parts.push_back(
        part(roundedBox({-24, -4.2, 20}, {2.2, 3.6, 1.3}, 1.1), lamp(hex(0x2a6cf0), 0.3), Role::DECOR, 10));
    addWheels(m.parts, -6, -38, 12.5, 5.5, 5, hex(0xb8bec8));
    m.parts.push_back(
        part(tube({6.2, -8, 4.5}, {6.2, 8, 4.5}, 1.2), solid(hex(0x17191d), 0.4), Role::BODY, 4));
    m.parts.push_back(
        part(tube({6.2, -5, 2.6}, {6.2, -5, 8}, 0.9), solid(hex(0x17191d), 0.4), Role::BODY, 4));
    m.parts.push_back(part(tube({6.2, 5, 2.6}, {6.2, 5, 8}, 0.9), solid(hex(0x17191d), 0.4), Role::BODY, 4));
    addHeadLamps(m.parts, 4, 8.5, 8, 2.1);
    addTailLamps(m.parts, -49.4, 9, 9, {0.9, 2.8, 1.4}, hex(0xd0201c));
    return m;
}

// The solar racer: a flat blue wing of solar cells with a bubble canopy and a whip antenna.
CarModel solar() {
    CarModel m;
    m.look = "solar racer";
    Paint cells = [](const V3& P, const V3& N) {
        Surface s;
        if (N.z < 0.5) {
            s.color = hex(0xf2f2ee);
            s.specular = 0.4;
            return s;
        }
        // Subtracting the floor gives a fraction from 0 to 1 for negative coordinates too: x -22
        // gives -5.24 + 6 = 0.76, which is inside a cell. A plain remainder would be negative
        // behind the pin and would count as a line everywhere. Cells are 4.2 units wide, with
        // lines of about 0.6.
        const double fx = P.x / 4.2 - std::floor(P.x / 4.2), fy = P.y / 4.2 - std::floor(P.y / 4.2);
        const bool line = fx < 0.14 || fy < 0.14;
        s.color = line ? hex(0xb8c4d6) : hex(0x1d3f93);
        s.specular = line ? 0.3 : 0.9;
        s.shininess = 45;
        return s;
    };
    auto planform = [](V3 P) {
        const double t = (P.x + 22) / 28; // -1 at the tail, 1 at the nose
        // Both branches give 1 with zero slope at t 0, so the outline has no kink at the widest
        // point. The half width of 14.5 falls to about 6.5 at the nose and 9.4 at the tail. The
        // minus sign keeps the base of the rear power positive.
        const double w = t > 0 ? 1 - 0.55 * std::pow(t, 3) : 1 - 0.35 * std::pow(-t, 2);
        return V3{P.x, P.y * w, P.z};
    };
    m.parts.push_back(part(deform(roundedBox({-22, 0, 6}, {28, 14.5, 2.2}, 2.1, 3), planform), cells));
    m.parts.push_back(
        part(roundedBox({-22, 0, 3}, {24, 9, 1.8}, 1.5), solid(hex(0xf2f2ee), 0.3), Role::BODY, 11));
    m.parts.push_back(
        part(ellipsoid({-14, 0, 8.6}, {7.5, 4.6, 3.8}), solid(hex(0x7fc4ea), 0.95, 60), Role::BODY, 3));
    m.parts.push_back(
        part(ellipsoid({-23, 0, 8.4}, {1.6, 1.6, 1.2}, 4), solid(hex(0x30323a), 0.4), Role::BODY, 12));
    addWheels(m.parts, -4, -40, 10.5, 4, 3, hex(0xd6dbe2));
    m.parts.push_back(
        part(ellipsoid({-2, 0, 6.5}, {3, 10, 1.5}, 6), solid(hex(0xf5c400), 0.5), Role::BODY, 13));
    addTailLamps(m.parts, -49.6, 6, 6.2, {0.8, 2.4, 1.0}, hex(0xd0201c));
    // The antenna has no mesh in this model. Just the number of its loop frames is set, and 0
    // would mean a car without one.
    m.antennaFrames = 8;
    return m;
}

// The hovercraft: a black rubber skirt under a green deck, a cabin up front, two ducted fans astern that
// blow blue boost flames.
CarModel hoover() {
    CarModel m;
    m.look = "hovercraft";
    m.parts.push_back(part(roundedBox({-22, 0, 4}, {27.5, 14.5, 3.6}, 3.5, 4), solid(hex(0x2c2d33), 0.15, 10),
                           Role::BODY, 14));
    Paint deck = [](const V3& P, const V3& N) {
        Surface s;
        s.color = (N.z > 0.6 && std::fabs(P.y) < 2.2) ? hex(0xf4f4ef) : hex(0x6fbf3b);
        s.specular = 0.45;
        s.shininess = 26;
        return s;
    };
    m.parts.push_back(part(roundedBox({-22, 0, 8.5}, {25.5, 12.5, 1.8}, 1.7), deck));
    Paint cabin = [](const V3& P, const V3& N) {
        Surface s;
        // The roof and the band below z 11.5 take the deck's green, which leaves a strip of glass
        // round the cabin.
        if (N.z > 0.6 || P.z < 11.5) {
            s.color = hex(0x6fbf3b);
            s.specular = 0.45;
        } else {
            s.color = hex(0x2d4660);
            s.specular = 0.9;
            s.shininess = 50;
        }
        return s;
    };
    m.parts.push_back(part(roundedBox({-14, 0, 13.5}, {9, 8.5, 3.8}, 3), cabin, Role::BODY, 3));
    const Paint duct = solid(hex(0xf08a24), 0.5, 26);
    for (int side = -1; side <= 1; side += 2) {
        const double y = side * 6.6;
        // Pairs of radius and distance along the axis, in a loop that ends on its first point, so
        // the duct is a ring with an open middle. The order matters: the outer wall runs forwards
        // and the inner wall back, which makes lathe() point the normals away from the axis
        // outside and towards it inside.
        const std::vector<std::array<double, 2>> ring = {{4.2, 0}, {6.2, 0}, {6.6, 1}, {6.6, 5},
                                                         {6.2, 6}, {4.2, 6}, {4.0, 3}, {4.2, 0}};
        // The two ducts get groups 15 and 16, so that one is outlined where it passes in front of
        // the other.
        m.parts.push_back(
            part(lathe({-47, y, 16}, {-41, y, 16}, ring, 24), duct, Role::BODY, 15 + (side > 0)));
        // The fan: a dark back plate and six pitched blades round the hub.
        m.parts.push_back(
            part(lathe({-42.6, y, 16}, {-42, y, 16}, {{0, 0}, {4.3, 0}, {4.3, 0.6}, {0, 0.6}}, 20),
                 solid(hex(0x2a2c33), 0.2), Role::BODY, 17));
        Mesh blades;
        for (int b = 0; b < 6; ++b) {
            // The blade is built upright above the hub and pitched first, while its long axis is
            // still vertical. The turn about the x axis through the hub then places it at one of
            // six positions 60 degrees apart. Swapping the two turns would pitch the blades about
            // the wrong axis.
            const Mesh blade = transformed(roundedBox({-44, y, 18.4}, {0.3, 1.1, 2.1}, 0.28, 2), {0, 0, 1},
                                           0.6, {-44, y, 18.4}, {});
            blades.append(transformed(blade, {1, 0, 0}, PI / 3 * b + 0.3, {-44, y, 16}, {}));
        }
        m.parts.push_back(part(blades, solid(hex(0xc9ced6), 0.6, 30), Role::BODY, 18));
        m.parts.push_back(part(ellipsoid({-44, y, 16}, {1.5, 1.3, 1.3}, 4), chrome(), Role::BODY, 17));
        m.parts.push_back(
            part(tube({-40, y, 10}, {-43, y, 12}, 1.2), solid(hex(0x3a3d45), 0.3), Role::BODY, 17));
    }
    for (int side = -1; side <= 1; side += 2)
        for (auto [len, role] : {std::pair{13.0, Role::FLAME_SMALL}, std::pair{24.0, Role::FLAME_BIG}}) {
            // The centre lies half a length behind x -47, so both flame sizes start at the duct
            // mouth and differ in how far back they reach, to x -60 and x -71.
            const V3 c{-47 - len / 2, side * 6.6, 16};
            Paint flame = [=](const V3& P, const V3&) {
                Surface s;
                // t runs from 0 at the duct mouth to 1 at the tip. The opacity is 1 - t * t, so
                // the flame is still 75% solid halfway along and vanishes at the end. With full
                // glow the shading drops out and the colour shows as given.
                const double t = std::clamp((-47 - P.x) / len, 0.0, 1.0);
                s.color = t < 0.25 ? mix(hex(0xffffff), hex(0x9be8ff), t / 0.25)
                                   : mix(hex(0x7fe0ff), hex(0x3a5cff), (t - 0.25) / 0.75);
                s.emissive = 1;
                s.alpha = 1 - t * t;
                s.outline = false;
                return s;
            };
            m.parts.push_back(part(ellipsoid(c, {len / 2, 4.2, 4.2}, 6), flame, role, 20));
        }
    addHeadLamps(m.parts, -3.5, 6, 10, 1.8);
    addTailLamps(m.parts, -47.2, 11.2, 9.2, {0.9, 1.6, 1.1}, hex(0xd0201c));
    m.shadowHalfWidth = 16;
    // The shadow extends a little past the skirt, whose half length is 27.5 and half width 14.5.
    m.shadowHalfLength = 30;
    m.shadowAlpha = 0.3;
    return m;
}

// The hot rod: purple-black with flames on the bonnet, a chromed engine and blower, fat rear wheels and
// twin pipes that spit fire.
CarModel hotrod() {
    CarModel m;
    m.look = "hot rod";
    const Rgb paint = hex(0x4a2466);
    Paint flames = [paint](const V3& P, const V3& N) {
        Surface s;
        s.color = paint;
        s.specular = 0.55;
        s.shininess = 30;
        // Tongues of flame licking back from the nose.
        const double back = 6 - P.x;
        const double wave =
            3.2 + 1.8 * std::sin(P.y * 0.9 + (N.z > 0.5 ? 0 : P.z)) + 0.9 * std::sin(P.y * 2.3 + 1);
        // On the sides the flames get shorter with the distance from z 7, so they narrow to a
        // point there.
        const double across = N.z > 0.5 ? 0 : 0.6 * std::fabs(P.z - 7);
        const double reach = 18 + 3 * std::sin(P.y * 1.3) - across;
        if (back < reach - wave) s.color = back < 0.45 * (reach - wave) ? hex(0xffd23a) : hex(0xff7a1c);
        return s;
    };
    // Body and bonnet share the paint and the default group, so a tongue that crosses from one to
    // the other continues without a break.
    m.parts.push_back(part(roundedBox({-28, 0, 8.5}, {18.5, 11, 4.8}, 3), flames));
    m.parts.push_back(
        part(deform(roundedBox({-5, 0, 8}, {11, 7, 3.6}, 2.6), nose(-6, 6, 0.15, 0.2, 4)), flames));
    m.parts.push_back(part(roundedBox({-3, 0, 12.8}, {4.5, 4.2, 2}, 1.2), chrome(), Role::BODY, 4));
    m.parts.push_back(part(roundedBox({-3, 0, 15.8}, {2.6, 3.2, 1.5}, 1), chrome(), Role::BODY, 4));
    m.parts.push_back(
        part(roundedBox({-1.5, 0, 17.8}, {1.4, 2.6, 0.9}, 0.6), solid(hex(0x2a2a2e), 0.3), Role::BODY, 18));
    m.parts.push_back(part(roundedBox({6.4, 0, 7.4}, {1.2, 5, 3.4}, 0.9), chrome(), Role::BODY, 4));
    Paint cabin = [paint](const V3&, const V3& N) {
        Surface s;
        if (N.z > 0.6) {
            s.color = hex(0x1e1b22);
            s.specular = 0.5;
        } else {
            s.color = hex(0x2d4660);
            s.specular = 0.9;
            s.shininess = 50;
        }
        return s;
    };
    m.parts.push_back(part(roundedBox({-32, 0, 15.4}, {7.5, 9.5, 2.8}, 2.2), cabin, Role::BODY, 3));
    addWheels(m.parts, 0, -40, 10.5, 4.5, 3.6, hex(0xd8dde4), false, 7, 7.5, 13);
    for (int side = -1; side <= 1; side += 2) {
        m.parts.push_back(
            part(tube({-14, side * 8.5, 3.2}, {-52, side * 8.5, 3.2}, 1.3), chrome(), Role::BODY, 4));
        for (auto [len, role] : {std::pair{8.0, Role::FLAME_SMALL}, std::pair{16.0, Role::FLAME_BIG}}) {
            // The fire starts at x -53. The pipe's round end reaches x -53.3, so the flame grows
            // out of the pipe with no gap.
            const V3 c{-53 - len / 2, side * 8.5, 3.6};
            Paint fire = [=](const V3& P, const V3&) {
                Surface s;
                const double t = std::clamp((-53 - P.x) / len, 0.0, 1.0);
                // Both blends meet in the same orange at t 0.3, so no band shows there. The cube
                // in the opacity below keeps the fire denser than a square would: 87.5% halfway
                // along.
                s.color = t < 0.3 ? mix(hex(0xfff6b0), hex(0xffb020), t / 0.3)
                                  : mix(hex(0xffb020), hex(0xe83a10), (t - 0.3) / 0.7);
                s.emissive = 1;
                s.alpha = 1 - t * t * t;
                s.outline = false;
                return s;
            };
            m.parts.push_back(part(ellipsoid(c, {len / 2, 2.6, 2.6}, 6), fire, role, 20));
        }
    }
    addHeadLamps(m.parts, 4.5, 7.5, 9, 1.9);
    addTailLamps(m.parts, -46.8, 8, 10.5, {0.9, 1.7, 1.4}, hex(0xd0201c));
    m.shadowHalfWidth = 15;
    return m;
}

// The sail boat: white hull with a blue band, teak deck, a little cabin; its mast and sails are a
// picture of their own.
CarModel sail() {
    CarModel m;
    m.look = "sail boat";
    Paint hull = [](const V3& P, const V3&) {
        Surface s;
        // The bands go by height after the hull has been bent, so they stay level while the bow
        // rises through them, as a waterline does.
        s.color = P.z < 1.6 ? hex(0xc2332e) : (P.z > 4.4 && P.z < 5.8) ? hex(0x1f4f9a) : hex(0xf5f5f1);
        s.specular = 0.45;
        s.shininess = 26;
        return s;
    };
    m.parts.push_back(part(deform(roundedBox({-22, 0, 4}, {28, 11, 4}, 3.4), bow(-16, 6, 2)), hull));
    Paint deck = [](const V3& P, const V3&) {
        Surface s;
        // Planks 1.8 wide that run lengthwise, with dark seams of about 0.2. The floor keeps the
        // pattern regular on both sides of the centre line.
        const double f = P.y / 1.8 - std::floor(P.y / 1.8);
        s.color = f < 0.12 ? hex(0x8a5a32) : hex(0xc8925a);
        s.specular = 0.2;
        return s;
    };
    // The deck's bow ends at x 4.5, before the hull's at 6, so the deck narrows sooner and stays
    // inside. At x 4 its half width is about 1.5 and the hull's 2.8. The lift is the same, which
    // keeps the deck on the hull as it rises.
    m.parts.push_back(
        part(deform(roundedBox({-22, 0, 8.1}, {26, 9.5, 0.6}, 0.5), bow(-16, 4.5, 2)), deck, Role::BODY, 19));
    Paint cabin = [](const V3& P, const V3& N) {
        Surface s;
        s.color = hex(0xf5f5f1);
        s.specular = 0.4;
        // The sine cuts the side band into windows about 2.1 long that repeat every 5.2 units.
        if (std::fabs(N.z) < 0.6 && P.z > 9.7 && P.z < 11.3 && std::sin(P.x * 1.2) > 0.3)
            s.color = hex(0x2d4660);
        return s;
    };
    m.parts.push_back(part(roundedBox({-29, 0, 10.2}, {8, 6, 1.9}, 1.4), cabin, Role::BODY, 3));
    addTailLamps(m.parts, -49.6, 6.5, 6.2, {0.8, 1.3, 1.0}, hex(0xd0201c));

    // The rig, around the mast 10.6 behind the pin.
    const double mastX = -10.6;
    const Paint spar = solid(hex(0xd9d2c0), 0.4, 24);
    // All parts of the rig have role SAIL, so the hull can be drawn without them and they without
    // the hull. Mast and boom share group 21, and each sail has its own.
    m.parts.push_back(part(tube({mastX, 0, 8}, {mastX, 0, 52}, 0.8), spar, Role::SAIL, 21));
    m.parts.push_back(part(tube({mastX, 0, 13.5}, {-44, 0, 13.5}, 0.7), spar, Role::SAIL, 21));
    Paint cloth = [](const V3& P, const V3&) {
        Surface s;
        s.color = (P.z > 17 && P.z < 19.5) ? hex(0x1f4f9a) : hex(0xfbf8ee);
        s.specular = 0.15;
        s.shininess = 10;
        s.emissive = 0.6; // sailcloth reads white from either side
        return s;
    };
    // Mainsail: luff on the mast, foot on the boom, a gentle belly to one side.
    m.parts.push_back(part(gridSurface(
                               [=](double U, double V) {
                                   const double z = 14.5 + 36 * V;
                                   // The rear edge of the sail, from x -42 at the boom to the mast
                                   // at the top. The second factor makes it slightly hollow:
                                   // halfway up it is at x -25.1, where a straight edge would be
                                   // at -26.3.
                                   const double xEnd = mastX + (-42 - mastX) * (1 - V) * (1 - 0.15 * V);
                                   const double x = mastX + (xEnd - mastX) * U;
                                   // The belly is zero along the mast and the rear edge and
                                   // largest in between, 2.6 at the foot and less further up. Both
                                   // sails are sheets without thickness, hence the two-sided flag,
                                   // which lets the side turned away from the normals be shaded as
                                   // well.
                                   const double belly = 2.6 * std::sin(PI * U) * (1 - 0.7 * V);
                                   return V3{x, belly, z};
                               },
                               10, 14),
                           cloth, Role::SAIL, 22, true));
    // Jib: from the masthead down to the stem.
    m.parts.push_back(part(gridSurface(
                               [=](double U, double V) {
                                   const V3 head{mastX + 0.6, 0, 44}, tack{4.5, 0, 10.5}, clew{-6.5, 0, 11.5};
                                   // U moves along the foot from the bow end to the rear corner,
                                   // and V goes from there straight up to the head. The sideways
                                   // belly is added last and fades out towards the head.
                                   const V3 foot = tack + (clew - tack) * U;
                                   V3 p = foot + (head - foot) * V;
                                   p.y = 1.8 * std::sin(PI * U) * (1 - V);
                                   return p;
                               },
                               8, 12),
                           cloth, Role::SAIL, 23, true));
    m.shadowAlpha = 0.22;
    m.shadowHalfWidth = 12;
    return m;
}

// The speed boat: a yellow planing hull with a teal band, a white deck, a windscreen and an outboard;
// it leaves a wake.
CarModel boat() {
    CarModel m;
    m.look = "speed boat";
    Paint hull = [](const V3& P, const V3&) {
        Surface s;
        s.color = (P.z > 4.2 && P.z < 6.2) ? hex(0x138a8a) : hex(0xf6c21b);
        s.specular = 0.5;
        s.shininess = 28;
        return s;
    };
    m.parts.push_back(part(deform(roundedBox({-22, 0, 4.5}, {28, 12, 4.5}, 3.6), bow(-14, 6, 3)), hull));
    // Start of the bend and lift match the hull, so the deck follows its sheer. It stops at x 4.5
    // and so stays within the hull's stem.
    m.parts.push_back(part(deform(roundedBox({-23, 0, 9.2}, {25, 10.5, 0.8}, 0.7), bow(-14, 4.5, 3)),
                           solid(hex(0xf7f7f3), 0.4), Role::BODY, 19));
    m.parts.push_back(
        part(roundedBox({-28, 0, 9.9}, {9, 7.5, 0.8}, 0.7), solid(hex(0x22324f), 0.2), Role::BODY, 2));
    for (int side = -1; side <= 1; side += 2)
        m.parts.push_back(part(roundedBox({-24, side * 3.8, 11.5}, {2.4, 2.6, 1.6}, 1.2),
                               solid(hex(0xf7f7f3), 0.3), Role::BODY, 24));
    m.parts.push_back(part(transformed(roundedBox({-17.5, 0, 12.6}, {0.7, 9.5, 2.4}, 0.6), {0, 1, 0}, -0.7,
                                       {-17.5, 0, 10.5}, {}),
                           glass(), Role::BODY, 3));
    // The motor's cowl and the leg below it share group 25, so they read as one piece. They stand
    // behind the stern, which is at x -50.
    m.parts.push_back(part(roundedBox({-51.5, 0, 10.5}, {3.2, 3.4, 4.2}, 2.2), solid(hex(0x24262c), 0.5, 30),
                           Role::BODY, 25));
    m.parts.push_back(
        part(roundedBox({-51.5, 0, 5}, {1.2, 1.2, 3}, 0.8), solid(hex(0x3a3d45), 0.4), Role::BODY, 25));
    addTailLamps(m.parts, -49.6, 8.5, 7.6, {0.8, 1.4, 1.0}, hex(0xd0201c));
    m.shadowAlpha = 0.22;
    // As with the antenna, the wake is no part of the mesh list. This sets its frame count.
    m.wakeFrames = 8;
    return m;
}

} // namespace

// This list and the switch in buildCarModel() are kept in step by hand. An id listed here but
// missing there would give an empty model.
std::vector<int> carModelIds() {
    return {1, 2, 4, 13, 14, 17, 19, 20};
}

CarModel buildCarModel(int ID) {
    CarModel m;
    switch (ID) {
    case 1:
        m = ranger();
        break;
    case 2:
        m = buggy();
        break;
    case 4:
        m = enforcer();
        break;
    case 13:
        m = solar();
        break;
    case 14:
        m = hoover();
        break;
    case 17:
        m = hotrod();
        break;
    case 19:
        m = sail();
        break;
    case 20:
        m = boat();
        break;
    default:
        // An unknown id returns before the id is set, so the caller gets id 0 and no parts.
        return m;
    }
    // The builders leave the id at 0, so a new case needs no more than its call.
    m.id = ID;
    return m;
}

} // namespace art::car
