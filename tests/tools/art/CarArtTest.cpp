// The car atlases: what the build ships for every car (names, frames, sizes), that frame k faces the
// heading the car layers show it for, the icons, and preview sheets of each car turning through every
// heading as the race draws it, after the 16-bit upload.
#include "art/car/CarArt.h"
#include "art/AtlasWriter.h"
#include "art/Canvas.h"
#include "art/CarIcon.h"
#include "pages/game/CarFrames.h"
#include "platform/raster/Png.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <set>

namespace {

constexpr double PI = std::numbers::pi;
const std::filesystem::path ASSETS = SKIDLOOP_ASSETS_DIR;

std::filesystem::path previews() {
    const auto dir = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "previews";
    std::filesystem::create_directories(dir);
    return dir;
}

struct Sub {
    int x, y, w, h, fx, fy, fw, fh;
};

struct Atlas {
    platform::Bitmap page;
    int width = 0, height = 0;
    std::map<std::string, Sub> subs;
    std::vector<std::string> order;
};

// The table and, unless TABLE_ONLY, the page (else only its size, from the PNG header).
bool readAtlas(const std::filesystem::path& FOLDER, const std::string& NAME, Atlas& OUT,
               bool TABLE_ONLY = false) {
    pugi::xml_document doc;
    if (!doc.load_file((FOLDER / (NAME + ".xml")).c_str())) return false;
    if (TABLE_ONLY) {
        std::ifstream in(FOLDER / (NAME + ".png"), std::ios::binary);
        unsigned char head[24] = {};
        if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
        auto be = [&](int AT) {
            return head[AT] << 24 | head[AT + 1] << 16 | head[AT + 2] << 8 | head[AT + 3];
        };
        OUT.width = be(16), OUT.height = be(20);
    } else {
        auto page = platform::Png::readFile((FOLDER / (NAME + ".png")).string());
        if (!page) return false;
        OUT.page = std::move(*page);
        OUT.width = OUT.page.width(), OUT.height = OUT.page.height();
    }
    for (auto s : doc.child("TextureAtlas").children("SubTexture")) {
        const Sub sub{s.attribute("x").as_int(),
                      s.attribute("y").as_int(),
                      s.attribute("width").as_int(),
                      s.attribute("height").as_int(),
                      s.attribute("frameX").as_int(),
                      s.attribute("frameY").as_int(),
                      s.attribute("frameWidth").as_int(s.attribute("width").as_int()),
                      s.attribute("frameHeight").as_int(s.attribute("height").as_int())};
        OUT.subs[s.attribute("name").value()] = sub;
        OUT.order.push_back(s.attribute("name").value());
    }
    return true;
}

// The cars the game data names.
std::vector<int> shippedCars() {
    pugi::xml_document doc;
    doc.load_file((std::filesystem::path(SKIDLOOP_SOURCE_DIR) / "content/data.xml").c_str());
    std::vector<int> ids;
    for (auto car : doc.child("data").child("cars").children("car"))
        ids.push_back(car.attribute("id").as_int());
    return ids;
}

// The extra sets the car layers read for a car id: per direction (91 frames each) and looping.
struct Sets {
    std::vector<std::string> perDirection;
    std::string loop;
};
Sets setsFor(int ID) {
    Sets s{{"car_000", "brakes/brakes_000"}, ""};
    if (ID == 4) s.perDirection.push_back("lights/lights_000");
    if (ID == 19) s.perDirection.push_back("jadro/jadro_000");
    if (ID == 14) s.perDirection.insert(s.perDirection.end(), {"boost0_000", "boost1_000"});
    if (ID == 17) s.perDirection.insert(s.perDirection.end(), {"fire_000", "fire_big_000"});
    if (ID == 13) s.loop = "antena_000";
    if (ID == 20 || ID == 21) s.loop = "wake/wake_000";
    return s;
}

int loopCount(const Atlas& A, const std::string& PREFIX) {
    int m = 0;
    while (A.subs.count(art::car::frameName(PREFIX, m)))
        ++m;
    return m;
}

// The car layers' frame rule: heading to direction frame and mirroring.
void frameOf(double W, int& FRAME, bool& MIRRORED) {
    const CarFrames::Direction direction = CarFrames::fromHeading(W);
    FRAME = direction.frame;
    MIRRORED = direction.mirrored;
}

// Draws sub-texture NAME with its frame centre at (X, Y), scaled by (SX, SY), like a sprite of pivot 0.5.
void drawSprite(cairo_t* CR, cairo_surface_t* PAGE, const Atlas& A, const std::string& NAME, double X,
                double Y, double SX, double SY) {
    auto it = A.subs.find(NAME);
    if (it == A.subs.end()) return;
    const Sub& s = it->second;
    const double left = -s.fw / 2.0 - s.fx, top = -s.fh / 2.0 - s.fy;
    cairo_save(CR);
    cairo_translate(CR, X, Y);
    cairo_scale(CR, SX, SY);
    cairo_rectangle(CR, left, top, s.w, s.h);
    cairo_clip(CR);
    cairo_set_source_surface(CR, PAGE, left - s.x, top - s.y);
    cairo_paint(CR);
    cairo_restore(CR);
}

} // namespace

// Every car of the game data has its atlas at every scale with every set its id needs, on one page no
// larger than 2048, with one untrimmed frame per set.
TEST(CarAtlas, EveryShippedCarHasItsFramesAndExtras) {
    for (int id : shippedCars())
        for (const art::Scale& scale : art::SCALES) {
            SCOPED_TRACE("car " + std::to_string(id) + " at " + scale.folder);
            Atlas atlas;
            ASSERT_TRUE(
                readAtlas(ASSETS / "packs/p0" / scale.folder, "car" + std::to_string(id), atlas, true))
                << "the build makes it";
            EXPECT_LE(std::max(atlas.width, atlas.height), 2048);
            const Sets sets = setsFor(id);
            for (const std::string& prefix : sets.perDirection) {
                std::set<std::pair<int, int>> frames;
                for (int k = 0; k < art::car::CAR_FRAMES; ++k) {
                    auto it = atlas.subs.find(art::car::frameName(prefix, k));
                    ASSERT_NE(it, atlas.subs.end()) << art::car::frameName(prefix, k);
                    frames.insert({it->second.fw, it->second.fh});
                }
                EXPECT_EQ(frames.size(), 1u) << prefix << " frames differ in size";
                EXPECT_FALSE(atlas.subs.count(art::car::frameName(prefix, art::car::CAR_FRAMES))) << prefix;
            }
            // Brake lights and flames line up with the body: the same frame, so the same pivot.
            const Sub& body = atlas.subs["car_00000"];
            for (const std::string& prefix : sets.perDirection)
                if (prefix != "jadro/jadro_000") {
                    EXPECT_EQ(atlas.subs[prefix + "00"].fw, body.fw) << prefix;
                }
            if (!sets.loop.empty()) {
                EXPECT_GE(loopCount(atlas, sets.loop), 4) << sets.loop;
            }
            for (const char* other : {"antena_000", "wake/wake_000", "lights/lights_000", "jadro/jadro_000",
                                      "boost0_000", "fire_000", "luc_000"})
                if (other != sets.loop && std::find(sets.perDirection.begin(), sets.perDirection.end(),
                                                    other) == sets.perDirection.end()) {
                    EXPECT_FALSE(atlas.subs.count(std::string(other) + "00"))
                        << other << " does not belong here";
                }
        }
}

// Frame k shows the car heading 45 - 2k degrees: its tail lights sit behind the pin along that heading
// (k 0 nose down the screen, 45 to the left, 90 up).
TEST(CarAtlas, BrakeLightsSitBehindThePinForEachFrame) {
    for (int id : shippedCars()) {
        SCOPED_TRACE("car " + std::to_string(id));
        Atlas atlas;
        ASSERT_TRUE(readAtlas(ASSETS / "packs/p0/1x", "car" + std::to_string(id), atlas));
        int checked = 0;
        for (int k = 0; k < art::car::CAR_FRAMES; ++k) {
            const Sub& s = atlas.subs[art::car::frameName("brakes/brakes_000", k)];
            double sx = 0, sy = 0, sum = 0;
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x) {
                    const double a = atlas.page.getPixel32(s.x + x, s.y + y) >> 24;
                    if (a < 200) continue;
                    sx += a * (x - s.fx - s.fw / 2.0), sy += a * (y - s.fy - s.fh / 2.0), sum += a;
                }
            if (sum < 255 * 4) continue; // the lamps are hidden behind the car
            const double w = art::car::frameHeading(k);
            // A tail lamp: 46 units behind the pin, 8 up.
            const double bx = -46 * std::sin(w), by = -46 * std::cos(w);
            const double ex = 0.8 * bx - 0.8 * by, ey = 0.4 * bx + 0.4 * by - 8;
            const double cx = sx / sum, cy = sy / sum;
            const double angle = std::acos((cx * ex + cy * ey) / std::hypot(cx, cy) / std::hypot(ex, ey));
            EXPECT_LT(angle, 25 * PI / 180) << "frame " << k;
            ++checked;
        }
        EXPECT_GT(checked, 35);
    }
}

TEST(CarAtlas, TooSmallAPageFailsNamingTheAtlas) {
    std::string error;
    const auto out = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "car-art-test";
    EXPECT_FALSE(art::car::writeCarAtlases(1, out, error, 64));
    EXPECT_NE(error.find("car1"), std::string::npos) << error;
    EXPECT_NE(error.find("0x"), std::string::npos) << error;
    EXPECT_FALSE(art::car::writeCarAtlases(3, out, error));
    EXPECT_NE(error.find("no model for car 3"), std::string::npos) << error;
}

TEST(CarIcon, EveryCarHasAnIconAtEachScale) {
    std::vector<art::Picture> sheet;
    for (int id : art::carIconIds())
        for (const art::Scale& scale : art::SCALES) {
            SCOPED_TRACE("car " + std::to_string(id) + " at " + scale.folder);
            const platform::Bitmap icon = art::drawCarIcon(id, scale.factor);
            EXPECT_EQ(icon.width(), static_cast<int>(std::lround(art::CAR_ICON_WIDTH * scale.factor)));
            EXPECT_EQ(icon.height(), static_cast<int>(std::lround(art::CAR_ICON_HEIGHT * scale.factor)));
            const platform::PixelRect drawn = art::opaqueBounds(icon);
            EXPECT_GT(drawn.width, icon.width() / 2);
            if (scale.factor == 2) sheet.push_back({"car_" + std::to_string(id), art::quantise16(icon)});
        }
    EXPECT_TRUE(art::drawCarIcon(3, 1).isEmpty());
    platform::Png::writeFile((previews() / "car_icons_2x.png").string(), art::contactSheet(sheet, 4, 2));
}

// Each shipped car turning through every heading in 2-degree steps, at 1x, as the car layer draws it:
// body, its extras at their offsets, boost and wake under throttle in even cells, brake lights in odd
// ones; a thin line from the pin along the heading. Written for looking at, not compared.
TEST(CarAtlas, PreviewEveryCarTurning) {
    for (int id : shippedCars()) {
        Atlas atlas;
        ASSERT_TRUE(readAtlas(ASSETS / "packs/p0/1x", "car" + std::to_string(id), atlas));
        const art::Canvas page(art::quantise16(atlas.page));
        const Sets sets = setsFor(id);
        const int m = sets.loop.empty() ? 0 : loopCount(atlas, sets.loop);
        const int cell = 100, cols = 18, rows = 10;
        art::Canvas sheet(cell * cols, cell * rows);
        cairo_t* cr = sheet.cr();
        art::setColor(cr, id >= 19 ? 0xFF3F7FA8 : 0xFF8A8F96);
        cairo_paint(cr);
        const double s = 0.85;
        for (int i = 0; i < cols * rows; ++i) {
            const double w = i * PI / 90;
            int f = 0;
            bool mirrored = false;
            frameOf(w, f, mirrored);
            const bool throttle = i % 2 == 0;
            const double x = (i % cols + 0.5) * cell, y = (i / cols + 0.55) * cell;
            const double sx = mirrored ? -s : s;
            auto turned = [&](double OX, double OY, double& X, double& Y) {
                X = x + std::cos(-w - PI / 4) * OX;
                Y = y + std::sin(-w - PI / 4) * OX / 2 + OY;
            };
            const int entry = m ? i % (2 * m) : 0;
            const std::string loopName =
                m ? art::car::frameName(sets.loop, entry < m ? entry : 2 * m - 1 - entry) : "";
            const double loopScale = entry > m ? -s : s;
            double lx = 0, ly = 0;
            if (id == 20 && throttle) {
                turned(60, 0, lx, ly);
                drawSprite(cr, page.surface(), atlas, loopName, lx, ly, loopScale, s);
            }
            drawSprite(cr, page.surface(), atlas, art::car::frameName("car_000", f), x, y, sx, s);
            if (id == 13) {
                turned(26, -18, lx, ly);
                drawSprite(cr, page.surface(), atlas, loopName, lx, ly, loopScale, s);
            }
            if (id == 4)
                drawSprite(cr, page.surface(), atlas, art::car::frameName("lights/lights_000", f), x, y, sx,
                           s);
            if (id == 19) {
                turned(12, -13, lx, ly);
                drawSprite(cr, page.surface(), atlas, art::car::frameName("jadro/jadro_000", f), lx, ly, sx,
                           s);
            }
            if (throttle && (id == 14 || id == 17))
                drawSprite(cr, page.surface(), atlas,
                           art::car::frameName(id == 14 ? "boost1_000" : "fire_big_000", f), x, y, sx, s);
            if (!throttle)
                drawSprite(cr, page.surface(), atlas, art::car::frameName("brakes/brakes_000", f), x, y, sx,
                           s);
            // The heading: the track plane's (sin w, cos w) on screen.
            art::setColor(cr, 0xC0FFFF00);
            cairo_set_line_width(cr, 1);
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x + 12 * (0.8 * std::sin(w) - 0.8 * std::cos(w)),
                          y + 12 * (0.4 * std::sin(w) + 0.4 * std::cos(w)));
            cairo_stroke(cr);
        }
        cairo_surface_flush(sheet.surface());
        const platform::Bitmap whole = sheet.toBitmap();
        platform::Png::writeFile((previews() / ("car" + std::to_string(id) + "_turning_1x.png")).string(),
                                 whole);
        // The first half-turn, nearest-pixel zoomed, to look at the pixels.
        platform::Bitmap zoom(cell * 9 * 3, cell * 2 * 3, false, 0xFF000000);
        for (int y = 0; y < zoom.height(); ++y)
            for (int x = 0; x < zoom.width(); ++x)
                zoom.setPixel32(x, y, whole.getPixel32(x / 3 + (y >= cell * 3 ? 0 : 0), y / 3));
        platform::Png::writeFile((previews() / ("car" + std::to_string(id) + "_turning_zoom.png")).string(),
                                 zoom);
    }
}
