/*
 * Draws a car model's sprites for each direction frame, packs them into one atlas per scale, and
 * also draws single stills. writeCarAtlases builds the model once and calls drawCarPictures for
 * each scale, which measures the meshes, renders the frames in parallel and then lists the
 * finished pictures in a fixed order. Headings, turned offsets and picture names come from
 * frameHeading, turnedOffset and frameName. Placed entries hold plain pointers to parts, so a
 * model or part list must outlive the rasters made from it.
 */
#include "art/car/CarArt.h"

#include "art/Canvas.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <thread>

namespace art::car {

namespace {

constexpr double PI = std::numbers::pi;

// The car layers' offsets (design pixels) of the sets that ride at a turned offset.
constexpr double SAIL_X = 12, SAIL_Y = -13;
constexpr double ANTENNA_X = 26, ANTENNA_Y = -18;
constexpr double WAKE_X = 60, WAKE_Y = 0;

uint32_t bits(std::initializer_list<Role> ROLES) {
    uint32_t b = 0;
    for (Role r : ROLES)
        b |= roleBit(r);
    return b;
}
// The roles of the base picture. Flames and sails stay out because they get pictures of their own;
// only the still adds the sail.
const uint32_t CAR_ROLES = bits({Role::BODY, Role::BRAKE, Role::DECOR});

// Smaller scales take more samples: 4 at scale 0.5, 3 at 1, and 2 from 1.5 up.
int samplesFor(double SCALE) {
    return SCALE < 0.75 ? 4 : SCALE < 1.5 ? 3 : 2;
}
// The outline follows the scale but stops at 0.6, so scale 0.5 gets 0.6 and scale 2 gets 2.
double outlineFor(double SCALE) {
    return std::max(0.6, 1.0 * SCALE);
}
// Rounds up to an even number: 7.2 becomes 8, and 8 stays 8. Half the size is then whole, so the
// centre of a picture falls on a pixel boundary.
int even(double V) {
    return 2 * static_cast<int>(std::ceil(V / 2));
}

// Sine and cosine are swapped on purpose: c takes sin(HEADING) and s takes cos(HEADING), so
// heading 0 points the car's x axis along world y. extents and addShadow use the same swap and
// must change together with this.
std::vector<Placed> place(const CarModel& CAR, double HEADING, V3 MOVE = {}) {
    std::vector<Placed> out;
    for (const Part& p : CAR.parts)
        out.push_back({&p, std::sin(HEADING), std::cos(HEADING), MOVE});
    return out;
}

// Half extents on screen (units) of the parts of ROLES over every direction frame, around the anchor
// given per heading.
void extents(const CarModel& CAR, uint32_t ROLES, double AX, double AY, bool TURNED, double& HX, double& HY) {
    // Starting from zero, roles the model lacks give 0, and the caller's margin alone then sets
    // the size.
    HX = HY = 0;
    for (int k = 0; k < CAR_FRAMES; ++k) {
        const double w = frameHeading(k);
        double cx = 0, cy = 0;
        if (TURNED) turnedOffset(w, AX, AY, cx, cy);
        const double c = std::sin(w), s = std::cos(w);
        for (const Part& p : CAR.parts) {
            if (!(ROLES & roleBit(p.role))) continue;
            for (const V3& v : p.mesh.p) {
                const V3 wp{c * v.x - s * v.y, s * v.x + c * v.y, v.z};
                // The farther side counts for both, so one frame centred on the anchor holds the
                // parts at every heading and all direction frames can share a size.
                HX = std::max(HX, std::fabs(screenX(wp) - cx));
                HY = std::max(HY, std::fabs(screenY(wp) - cy));
            }
        }
    }
}

// The soft shadow on the ground under the car, drawn under PICTURE.
void addShadow(platform::Bitmap& PICTURE, const CarModel& CAR, double HEADING, const View& VIEW) {
    // The shadow gets a canvas as large as PICTURE. It never enlarges the picture, so the margin
    // around the car is all the room it has.
    platform::Bitmap shadow(PICTURE.width(), PICTURE.height(), true, 0);
    const double c = std::sin(HEADING), s = std::cos(HEADING);
    const double corner = 6, soft = 3.5;
    uint8_t* px = shadow.pixels();
    for (int y = 0; y < shadow.height(); ++y)
        for (int x = 0; x < shadow.width(); ++x) {
            const double sx = (x + 0.5 - VIEW.width / 2.0) / VIEW.pixelsPerUnit + VIEW.centreX;
            const double sy = (y + 0.5 - VIEW.height / 2.0) / VIEW.pixelsPerUnit + VIEW.centreY;
            // Undoes the ground projection x = 0.8 (gx - gy), y = 0.4 (gx + gy) at height 0. The
            // screen point (8, 4) gives gx = 10, gy = 0.
            const double gx = (sx / 0.8 + sy / 0.4) / 2, gy = (sy / 0.4 - sx / 0.8) / 2;
            // Turns the ground point back into the car's own axes, the reverse of the turn in
            // place, so that the box test below needs no rotation.
            const double lx = c * gx + s * gy - CAR.shadowX, ly = -s * gx + c * gy;
            const double qx = std::fabs(lx) - (CAR.shadowHalfLength - corner);
            const double qy = std::fabs(ly) - (CAR.shadowHalfWidth - corner);
            // Signed distance to a rectangle with rounded corners: negative inside, 0 on the edge,
            // positive outside.
            const double d =
                std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - corner;
            // Smooth fade across the edge: full shadowAlpha at d = -3.5, half at 0, nothing from
            // 3.5 on.
            const double t = std::clamp((d + soft) / (2 * soft), 0.0, 1.0);
            const double a = CAR.shadowAlpha * (1 - t * t * (3 - 2 * t));
            if (a <= 0.004) continue;
            uint8_t* o = px + (static_cast<size_t>(y) * shadow.width() + x) * 4;
            o[0] = 20, o[1] = 24, o[2] = 40;
            o[3] = static_cast<uint8_t>(std::lround(a * 255));
        }
    over(shadow, PICTURE);
    PICTURE = std::move(shadow);
}

// A whip antenna standing on BASE (world coordinates), bent sideways on screen by BEND radians at its tip.
std::vector<Part> antennaParts(V3 BASE, double BEND) {
    // This world direction has no vertical part on screen, so the bend shows purely sideways,
    // provided the parts are placed without a turn.
    const V3 side = normalize(V3{1, -1, 0});
    const int pieces = 8;
    const double len = 20;
    Mesh rod;
    V3 p = BASE;
    for (int i = 0; i < pieces; ++i) {
        // Each piece leans by the angle at its middle, so a BEND of 0.5 runs from about 0.03 to
        // 0.47. The pieces keep their length of 2.5, and the rod stays 20 long however far it
        // bends.
        const double phi = BEND * (i + 0.5) / pieces;
        const V3 q = p + (side * std::sin(phi) + V3{0, 0, std::cos(phi)}) * (len / pieces);
        rod.append(tube(p, q, 0.55, 8));
        p = q;
    }
    std::vector<Part> parts(2);
    parts[0].mesh = std::move(rod);
    parts[0].paint = solid(hex(0x3a3d45), 0.5, 30);
    parts[0].group = 30;
    parts[1].mesh = ellipsoid(p, {1.5, 1.5, 1.5}, 5);
    Surface tip;
    tip.color = hex(0xf03a2e);
    tip.specular = 0.6;
    tip.emissive = 0.25;
    parts[1].paint = [tip](const V3&, const V3&) { return tip; };
    parts[1].group = 31;
    return parts;
}

// Churning foam behind a boat: a disc on the water with a broken rim and pulsing bubbles. Round in
// the track plane, so any heading shows the same picture.
platform::Bitmap wakeFrame(int J, int FRAMES, double PPU) {
    const double R = 20;
    // A ground circle of radius r spans 1.131 r sideways and 0.566 r up and down on screen. The
    // factor 1.25 and the 3 units leave room for the wobbling rim and the ripple outside it.
    const int w = even(2 * (R * 1.25 * 1.131 + 3) * PPU), h = even(2 * (R * 1.25 * 0.566 + 3) * PPU);
    platform::Bitmap out(w, h, true, 0);
    // Runs from 0 in the first frame to PI in the last. The max keeps a single frame from dividing
    // by zero.
    const double phase = PI * J / std::max(1, FRAMES - 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double sx = (x + 0.5 - w / 2.0) / PPU, sy = (y + 0.5 - h / 2.0) / PPU;
            const double gx = (sx / 0.8 + sy / 0.4) / 2, gy = (sy / 0.4 - sx / 0.8) / 2;
            const double r = std::hypot(gx, gy), a = std::atan2(gy, gx);
            const double px1 = 1 / PPU; // one pixel, in units
            // Coverage of an edge at signed distance D: 1 from 1.2 pixels inside, 0.5 on the edge,
            // 0 from 1.2 pixels outside. Measured in pixels, edges look equally sharp at every
            // scale.
            auto soft = [&](double D) { return std::clamp(0.5 - D / (2 * px1 * 1.2), 0.0, 1.0); };
            const double rim = R * (1 + 0.06 * std::sin(5 * a + phase) + 0.04 * std::sin(9 * a - 2 * phase));
            double alpha = 0.5 * soft(r - rim);
            // A thin ripple outside.
            const double ripple = std::fabs(r - rim * (1.12 + 0.03 * std::sin(phase))) - 0.6;
            alpha = std::max(alpha, 0.45 * soft(ripple));
            double white = 0.0;
            // The broken rim.
            const double band = std::fabs(r - rim * 0.9) - 1.3;
            // Cuts the band into seven dashes, which creep round as the phase grows.
            if (std::sin(7 * a + 1.3 * phase) > -0.3) {
                alpha = std::max(alpha, 0.85 * soft(band));
                white = std::max(white, soft(band));
            }
            // Bubbles.
            for (int i = 0; i < 7; ++i) {
                const double ba = 2 * PI * i / 7 + 0.4;
                // The bubbles sit at four radii, 9, 16.2, 13.8 and 11.4 in turn, so that
                // neighbours do not line up in a ring.
                const double br = R * (0.45 + 0.12 * ((i * 3) % 4));
                const double size = 1.6 + 0.9 * std::sin(phase * 2 + i * 1.7);
                const double d = std::hypot(gx - br * std::cos(ba), gy - br * std::sin(ba)) - size;
                alpha = std::max(alpha, 0.9 * soft(d));
                white = std::max(white, soft(d));
            }
            if (alpha <= 0.004) continue;
            const Rgb c = mix(hex(0xbfe6f2), hex(0xffffff), white);
            uint8_t* o = out.pixels() + (static_cast<size_t>(y) * w + x) * 4;
            o[0] = static_cast<uint8_t>(std::lround(c.r * 255));
            o[1] = static_cast<uint8_t>(std::lround(c.g * 255));
            o[2] = static_cast<uint8_t>(std::lround(c.b * 255));
            o[3] = static_cast<uint8_t>(std::lround(alpha * 255));
        }
    return out;
}

// The names the car layers read for a car id's extra sets; empty where the id has none.
struct ExtraNames {
    // All but the empty ones are prefixes, to which frameName adds the frame number.
    std::string decor, small, big, loop;
};
ExtraNames extraNames(int ID) {
    switch (ID) {
    case 4:
        return {"lights/lights_000", "", "", ""};
    case 13:
        return {"", "", "", "antena_000"};
    case 14:
        return {"", "boost0_000", "boost1_000", ""};
    case 17:
        return {"", "fire_000", "fire_big_000", ""};
    case 18:
        return {"", "", "", "luc_000"};
    case 19:
        return {"jadro/jadro_000", "", "", ""};
    case 20:
    case 21:
        return {"", "", "", "wake/wake_000"};
    default:
        return {};
    }
}

bool hasRole(const CarModel& CAR, Role R) {
    return std::any_of(CAR.parts.begin(), CAR.parts.end(), [R](const Part& P) { return P.role == R; });
}

void runFrames(int THREADS, const std::function<void(int)>& FRAME) {
    // hardware_concurrency may return 0 when the count is unknown; the clamp then leaves one
    // thread.
    int threads = THREADS > 0 ? THREADS : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, CAR_FRAMES);
    std::atomic<int> next{0};
    auto work = [&] {
        // The atomic counter hands out each frame once, in no fixed order of completion. FRAME
        // must write only to its own frame's slots and must not throw, since an exception leaving
        // a pool thread ends the program.
        for (int k; (k = next++) < CAR_FRAMES;)
            FRAME(k);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    // The calling thread works too, which is why the pool holds one thread fewer.
    work();
    for (auto& t : pool)
        t.join();
}

} // namespace

// Frame 0 faces 45 degrees and each further frame turns 2 degrees down, so frame 45 faces -45.
double frameHeading(int K) {
    return (45.0 - 2.0 * K) * PI / 180;
}

// Pads to at least two digits: "car_000" with 7 gives "car_00007", and with 123 gives
// "car_000123".
std::string frameName(const std::string& PREFIX, int N) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", N);
    return PREFIX + digits;
}

// Carries the offset round an ellipse twice as wide as high, centred Y from the origin. For the
// sail's (12, -13), heading 45 degrees gives (0, -19) and heading -45 gives (12, -13).
void turnedOffset(double HEADING, double X, double Y, double& OX, double& OY) {
    OX = std::cos(-HEADING - PI / 4) * X;
    OY = std::sin(-HEADING - PI / 4) * X / 2 + Y;
}

} // namespace art::car

namespace art::car {

std::vector<Picture> drawCarPictures(const CarModel& CAR, double SCALE, int THREADS) {
    const double ppu = SCALE / CAR_SPRITE_SCALE;
    const ExtraNames names = extraNames(CAR.id);
    const bool flames = hasRole(CAR, Role::FLAME_SMALL) && !names.small.empty();
    const bool decor = hasRole(CAR, Role::DECOR) && !names.decor.empty();
    // Sail and decor share the name prefix and the decors array, so in a model with both roles the
    // sail picture would replace the glow.
    const bool sail = hasRole(CAR, Role::SAIL) && !names.decor.empty();
    const bool brakes = hasRole(CAR, Role::BRAKE);

    View body;
    double hx = 0, hy = 0;
    // Flames count towards the size because body, brake, decor and flame pictures all use this one
    // view and so line up without offsets.
    extents(CAR, CAR_ROLES | bits({Role::FLAME_SMALL, Role::FLAME_BIG}), 0, 0, false, hx, hy);
    body.width = even(2 * (hx + 6) * ppu), body.height = even(2 * (hy + 6) * ppu);
    body.pixelsPerUnit = ppu;
    body.samples = samplesFor(SCALE);
    body.outline = outlineFor(SCALE);
    View rig = body;
    if (sail) {
        extents(CAR, roleBit(Role::SAIL), SAIL_X, SAIL_Y, true, hx, hy);
        rig.width = even(2 * (hx + 3) * ppu), rig.height = even(2 * (hy + 3) * ppu);
    }

    // Sized before the threads start, so each frame fills its own elements and no vector grows
    // under them.
    std::vector<platform::Bitmap> bodies(CAR_FRAMES), lamps(CAR_FRAMES), decors(CAR_FRAMES),
        smalls(CAR_FRAMES), bigs(CAR_FRAMES);
    runFrames(THREADS, [&](int k) {
        const double w = frameHeading(k);
        const std::vector<Placed> placed = place(CAR, w);
        const Raster raster(placed, body, CAR_ROLES);
        bodies[k] = raster.picture(CAR_ROLES, false);
        addShadow(bodies[k], CAR, w, body);
        if (brakes) {
            lamps[k] = raster.picture(roleBit(Role::BRAKE), true);
            // Glow radii grow with SCALE to cover the same part of the car at every scale.
            addGlow(lamps[k], 1.6 * SCALE, 1.3);
        }
        if (decor) {
            decors[k] = raster.picture(roleBit(Role::DECOR), true);
            addGlow(decors[k], 1.4 * SCALE, 0.9);
        }
        if (sail) {
            View v = rig;
            // The view is centred on the sail's turned offset, the same anchor extents measured
            // from, so the sail fits the smaller frame at each heading.
            turnedOffset(w, SAIL_X, SAIL_Y, v.centreX, v.centreY);
            decors[k] =
                Raster(placed, v, CAR_ROLES | roleBit(Role::SAIL)).picture(roleBit(Role::SAIL), false);
        }
        if (flames) {
            smalls[k] = Raster(placed, body, CAR_ROLES | roleBit(Role::FLAME_SMALL))
                            .picture(roleBit(Role::FLAME_SMALL), true);
            addGlow(smalls[k], 2.0 * SCALE, 0.8);
            bigs[k] = Raster(placed, body, CAR_ROLES | roleBit(Role::FLAME_BIG))
                          .picture(roleBit(Role::FLAME_BIG), true);
            addGlow(bigs[k], 2.5 * SCALE, 0.8);
        }
    });

    // Collected only after runFrames has joined its threads, which keeps the order the same for
    // any thread count.
    std::vector<Picture> out;
    for (int k = 0; k < CAR_FRAMES; ++k)
        out.push_back({frameName("car_000", k), std::move(bodies[k])});
    if (brakes)
        for (int k = 0; k < CAR_FRAMES; ++k)
            out.push_back({frameName("brakes/brakes_000", k), std::move(lamps[k])});
    if (decor || sail)
        for (int k = 0; k < CAR_FRAMES; ++k)
            out.push_back({frameName(names.decor, k), std::move(decors[k])});
    if (flames)
        for (int k = 0; k < CAR_FRAMES; ++k) {
            out.push_back({frameName(names.small, k), std::move(smalls[k])});
            out.push_back({frameName(names.big, k), std::move(bigs[k])});
        }
    // Antenna and wake share the loop names, so a model should set only one of the two frame
    // counts.
    if (!names.loop.empty() && CAR.antennaFrames > 0) {
        View v = body;
        v.width = even(2 * 12 * ppu), v.height = even(2 * 14 * ppu);
        v.centreX = 0, v.centreY = -18; // the anchor: 18 above the antenna's foot
        for (int j = 0; j < CAR.antennaFrames; ++j) {
            // Swings out and back: with 5 frames the bend is 0, 0.35, 0.5, 0.35, 0.
            const double bend = 0.5 * std::sin(PI * j / (CAR.antennaFrames - 1));
            const std::vector<Part> parts = antennaParts({0, 0, 8}, bend);
            std::vector<Placed> placed;
            for (const Part& p : parts)
                placed.push_back({&p, 1, 0, {}});
            // antennaParts sets no role, so the full mask draws its parts whatever role they
            // carry.
            out.push_back({frameName(names.loop, j), Raster(placed, v, ~0u).picture(~0u, false)});
        }
    }
    if (!names.loop.empty() && CAR.wakeFrames > 0)
        for (int j = 0; j < CAR.wakeFrames; ++j)
            out.push_back({frameName(names.loop, j), wakeFrame(j, CAR.wakeFrames, ppu)});
    return out;
}

bool writeCarAtlases(int ID, const std::filesystem::path& OUT, std::string& ERROR, int MAX_SIDE,
                     int THREADS) {
    const CarModel car = buildCarModel(ID);
    if (car.parts.empty()) {
        ERROR = "no model for car " + std::to_string(ID);
        return false;
    }
    const std::string name = "car" + std::to_string(ID);
    for (const Scale& scale : SCALES) {
        AtlasWriter writer(name, MAX_SIDE);
        for (Picture& p : drawCarPictures(car, scale.factor, THREADS))
            writer.add(std::move(p));
        std::string error;
        // A failure stops here and leaves the atlases of earlier scales in place.
        if (!writer.write(OUT / "packs" / "p0" / scale.folder, error)) {
            ERROR = "car atlas \"" + name + "\" (" + car.look + ") at " + scale.folder + ": " + error;
            return false;
        }
    }
    return true;
}

platform::Bitmap drawCarStill(const CarModel& CAR, double HEADING, int WIDTH, int HEIGHT, double MARGIN,
                              double SCALE) {
    std::vector<Part> extra;
    // The foot is given in the car's own axes, since the rod is turned with the car below. It
    // stands straight, so its world-bound bend direction does not matter.
    if (CAR.antennaFrames > 0) extra = antennaParts({-23, 0, 8}, 0);
    std::vector<Placed> placed = place(CAR, HEADING);
    for (const Part& p : extra)
        placed.push_back({&p, std::sin(HEADING), std::cos(HEADING), {}});
    const uint32_t roles = CAR_ROLES | roleBit(Role::SAIL);
    // Inverted bounds: if no vertex is drawn, x1 stays below x0 and the still comes back blank.
    double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
    for (const Placed& pl : placed) {
        if (!(roles & roleBit(pl.part->role))) continue;
        for (const V3& v : pl.part->mesh.p) {
            const V3 wp{pl.c * v.x - pl.s * v.y, pl.s * v.x + pl.c * v.y, v.z};
            x0 = std::min(x0, screenX(wp)), x1 = std::max(x1, screenX(wp));
            y0 = std::min(y0, screenY(wp)), y1 = std::max(y1, screenY(wp));
        }
    }
    if (x1 < x0) return platform::Bitmap(WIDTH, HEIGHT, true, 0);
    View v;
    v.width = WIDTH, v.height = HEIGHT;
    // The tighter direction decides. With 180 by 80 pixels inside the margins and a car of 90 by
    // 50 units, the scales are 2 and 1.6, and 1.6 is used. SCALE affects only samples and outline.
    // MARGIN must be less than half of either side.
    v.pixelsPerUnit = std::min((WIDTH - 2 * MARGIN) / (x1 - x0), (HEIGHT - 2 * MARGIN) / (y1 - y0));
    v.centreX = (x0 + x1) / 2, v.centreY = (y0 + y1) / 2;
    v.samples = samplesFor(SCALE);
    v.outline = outlineFor(SCALE);
    const Raster raster(placed, v, roles);
    platform::Bitmap out = raster.picture(roles, false);
    // The shadow goes in before the decor light, which is laid over the finished car.
    addShadow(out, CAR, HEADING, v);
    over(out, raster.picture(roleBit(Role::DECOR), true));
    return out;
}

} // namespace art::car
