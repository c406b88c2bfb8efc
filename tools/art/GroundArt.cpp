/*
 * Paints the tileable ground and weather textures with cairo and writes them as PNG files. flat()
 * fills a canvas with a theme's base colour and lets the theme's function draw over it, while
 * cloud() and rain() paint directly. Random marks come from a Dice with a repeatable seed, so the
 * order and number of draws are part of each picture. Tiling rests on wrapped(), which repeats a
 * shape one period away, and on line patterns whose period fits the tile. writeAll() starts one
 * job per scale, and the jobs read the same constant theme table.
 */
#include "art/GroundArt.h"

#include "art/Canvas.h"
#include "platform/raster/Png.h"

#include <cmath>
#include <functional>
#include <future>
#include <map>

namespace art {

namespace {

// A small deterministic generator: the same pictures on every machine.
class Dice {
public:
    explicit Dice(uint32_t SEED) : _state(SEED * 2654435761u + 12345u) {}
    double next() {
        _state = _state * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, since the low bits of such a generator repeat after short
        // periods; dividing by 2^24 gives 0 up to but not including 1.
        return (_state >> 8) / 16777216.0;
    }
    double range(double A, double B) { return A + (B - A) * next(); }

private:
    uint32_t _state;
};

// Draws SHAPE at (X, Y) and at its copies one period away on every side, so that the tile wraps.
void wrapped(double W, double H, double X, double Y, const std::function<void(double, double)>& SHAPE) {
    // SHAPE runs nine times, so callers draw their random values beforehand; a draw inside it
    // would make the copies differ and show a seam. A shape at x = 310 with radius 20 is cut by
    // the right edge of a 320 tile, and its copy at x = -10 supplies the rest. This works while a
    // shape reaches less than one period past the tile.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            SHAPE(X + dx * W, Y + dy * H);
}

// Stripes along the screen's road direction (slope 1/2), which tile when their period divides half the side.
void isoStripes(cairo_t* CR, double SIDE, double PERIOD, double WIDTH, uint32_t COLOR) {
    setColor(CR, COLOR);
    // c is the height where a stripe's upper edge crosses x = 0. One tile to the right that edge
    // lies SIDE / 2 lower: with SIDE 320 and PERIOD 40 that is 160, exactly four periods, so the
    // stripes meet.
    for (double c = -SIDE; c < 2 * SIDE; c += PERIOD) {
        cairo_move_to(CR, -SIDE, c - SIDE / 2);
        cairo_line_to(CR, 2 * SIDE, c + SIDE);
        // WIDTH is measured straight down the screen, not at right angles to the stripe.
        cairo_line_to(CR, 2 * SIDE, c + SIDE + WIDTH);
        cairo_line_to(CR, -SIDE, c - SIDE / 2 + WIDTH);
        cairo_close_path(CR);
    }
    cairo_fill(CR);
}

// A diamond grid of iso paving slabs (cells 2·A wide, A high), lines of COLOR.
void isoGrid(cairo_t* CR, double SIDE, double A, double LINE, uint32_t COLOR) {
    setColor(CR, COLOR);
    cairo_set_line_width(CR, LINE);
    // Each c gives one falling and one rising line, both crossing x = 0 at height c. As with the
    // stripes, A must divide SIDE / 2 for the tile to wrap.
    for (double c = -2 * SIDE; c < 3 * SIDE; c += A) {
        cairo_move_to(CR, -SIDE, c - SIDE / 2);
        cairo_line_to(CR, 2 * SIDE, c + SIDE);
        cairo_move_to(CR, -SIDE, c + SIDE / 2);
        cairo_line_to(CR, 2 * SIDE, c - SIDE);
    }
    cairo_stroke(CR);
}

// An ellipse in a flat colour, made from a unit circle under a scaled matrix. The path survives
// cairo_restore, so it can be filled afterwards. The caller's own matrix still applies, which the
// autumn leaves rely on. RX and RY must not be zero, because cairo rejects a matrix it cannot
// invert.
void blob(cairo_t* CR, double X, double Y, double RX, double RY, uint32_t COLOR) {
    cairo_save(CR);
    cairo_translate(CR, X, Y);
    cairo_scale(CR, RX, RY);
    cairo_arc(CR, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(CR);
    setColor(CR, COLOR);
    cairo_fill(CR);
}

// Unlike blob(), this fills before the restore, so that the gradient is squashed into an ellipse
// together with the circle. The outer colour is COLOR with zero alpha, which fades the rim without
// shifting its hue.
void softBlob(cairo_t* CR, double X, double Y, double RX, double RY, uint32_t COLOR) {
    cairo_save(CR);
    cairo_translate(CR, X, Y);
    cairo_scale(CR, RX, RY);
    cairo_arc(CR, 0, 0, 1, 0, 2 * M_PI);
    fillRadial(CR, 0, 0, 1, COLOR, COLOR & 0x00FFFFFF);
    cairo_restore(CR);
}

// The draw function paints over base. It takes positions as fractions of SIDE (pixels) and mark
// sizes as multiples of S (the asset scale), so one seed gives the same layout at each scale.
struct Theme {
    uint32_t base;
    std::function<void(cairo_t*, double SIDE, double S, Dice&)> draw;
};

// Built on first use, which the language guards against concurrent callers, and constant
// afterwards. The drawing functions capture nothing, so several threads can run the same one, each
// with its own canvas and Dice.
const std::map<int, Theme>& themes() {
    static const std::map<int, Theme> t = {
        // Meadow: mown stripes and a few tufts and flowers.
        {0,
         {0xFF66AA44,
          [](cairo_t* cr, double side, double s, Dice& dice) {
              isoStripes(cr, side, side / 4, side / 8, 0xFF5FA03F);
              for (int i = 0; i < 26; ++i) {
                  const double x = dice.range(0, side), y = dice.range(0, side);
                  const bool flower = dice.next() < 0.3;
                  wrapped(side, side, x, y, [&](double X, double Y) {
                      if (flower) {
                          blob(cr, X, Y, 2.2 * s, 1.4 * s, 0xFFFFFFEE);
                          blob(cr, X, Y, 0.9 * s, 0.6 * s, 0xFFFFDD33);
                      } else {
                          blob(cr, X, Y, 5 * s, 2.2 * s, 0xFF559933);
                          // Shifted up and to the left, so the darker blob stays visible as the
                          // tuft's lower rim.
                          blob(cr, X - s, Y - 0.8 * s, 3 * s, 1.3 * s, 0xFF77BB55);
                      }
                  });
              }
          }}},
        // Desert: wind ripples and pebbles.
        {1,
         {0xFFDDBB88,
          [](cairo_t* cr, double side, double s, Dice& dice) {
              isoStripes(cr, side, side / 8, side / 40, 0xFFCCAA77);
              for (int i = 0; i < 18; ++i) {
                  const double x = dice.range(0, side), y = dice.range(0, side), r = dice.range(1.5, 3.5) * s;
                  wrapped(side, side, x, y, [&](double X, double Y) {
                      // The offset blob goes first, so the pebble covers all but a sliver at its
                      // lower right.
                      blob(cr, X + 0.6 * s, Y + 0.6 * s, r, r * 0.6, 0xFFBB9966);
                      blob(cr, X, Y, r, r * 0.6, 0xFFAA8866);
                  });
              }
          }}},
        // Snow: soft blue hollows and a few sparkles.
        {2,
         {0xFFEEF4FF,
          [](cairo_t* cr, double side, double s, Dice& dice) {
              for (int i = 0; i < 10; ++i) {
                  const double x = dice.range(0, side), y = dice.range(0, side), r = dice.range(18, 40) * s;
                  // Half as high as wide, in keeping with the 1/2 slope of the ground.
                  wrapped(side, side, x, y,
                          [&](double X, double Y) { softBlob(cr, X, Y, r, r * 0.5, 0x60BBCCEE); });
              }
              for (int i = 0; i < 20; ++i) {
                  const double x = dice.range(0, side), y = dice.range(0, side);
                  wrapped(side, side, x, y,
                          [&](double X, double Y) { blob(cr, X, Y, 1.1 * s, 1.1 * s, 0xFFFFFFFF); });
              }
          }}},
        // City at dusk: paving slabs with a lighter joint.
        {3,
         {0xFF665577,
          [](cairo_t* cr, double side, double s, Dice& dice) {
              for (int i = 0; i < 8; ++i) {
                  const double x = dice.range(0, side), y = dice.range(0, side);
                  wrapped(side, side, x, y,
                          [&](double X, double Y) { softBlob(cr, X, Y, 30 * s, 15 * s, 0x40443355); });
              }
              // Drawn after the translucent patches so that the joints keep one even colour.
              isoGrid(cr, side, side / 8, 1.6 * s, 0xFF887799);
          }}},
        // Beach: pale sand, damp patches and shells.
        {4,
         {0xFFEEDDAA,
          [](cairo_t* cr, double side, double s, Dice& dice) {
              for (int i = 0; i < 8; ++i) {
                  const double x = dice.range(0, side), y = dice.range(0, side), r = dice.range(20, 36) * s;
                  wrapped(side, side, x, y,
                          [&](double X, double Y) { softBlob(cr, X, Y, r, r * 0.5, 0x50CCBB88); });
              }
              for (int i = 0; i < 12; ++i) {
                  const double x = dice.range(0, side), y = dice.range(0, side);
                  const uint32_t c = dice.next() < 0.5 ? 0xFFFFEEEE : 0xFFFFCCAA;
                  wrapped(side, side, x, y, [&](double X, double Y) { blob(cr, X, Y, 2.4 * s, 1.5 * s, c); });
              }
          }}},
        // Volcano at night: dark basalt slabs with glowing cracks.
        {5,
         {0xFF332828,
          [](cairo_t* cr, double side, double s, Dice& dice) {
              isoGrid(cr, side, side / 4, 1.2 * s, 0xFF221818);
              for (int i = 0; i < 7; ++i) {
                  double x = dice.range(0, side), y = dice.range(0, side);
                  // The start plus five steps of at most 14 across and 7 down at scale 1. A crack
                  // strays at most 70 units sideways on a 320 tile, so copies one period away are
                  // enough.
                  std::vector<std::pair<double, double>> crack = {{x, y}};
                  for (int k = 0; k < 5; ++k)
                      crack.push_back({crack.back().first + dice.range(-14, 14) * s,
                                       crack.back().second + dice.range(-7, 7) * s});
                  // The points already hold tile positions, so X and Y carry only the period
                  // offsets.
                  wrapped(side, side, 0, 0, [&](double X, double Y) {
                      for (int pass = 0; pass < 2; ++pass) {
                          cairo_move_to(cr, X + crack[0].first, Y + crack[0].second);
                          for (auto& p : crack)
                              cairo_line_to(cr, X + p.first, Y + p.second);
                          // The wide translucent glow goes down first, then the thin bright core
                          // over it.
                          setColor(cr, pass == 0 ? 0x66FF5511 : 0xFFFFAA33);
                          cairo_set_line_width(cr, (pass == 0 ? 4 : 1.3) * s);
                          cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                          cairo_stroke(cr);
                      }
                  });
              }
          }}},
        // Building site: packed earth with tyre tracks and gravel.
        {6,
         {0xFFAA8866,
          [](cairo_t* cr, double side, double s, Dice& dice) {
              // The widest period that still tiles: one tile to the right, a track has dropped by
              // exactly one period.
              isoStripes(cr, side, side / 2, 5 * s, 0xFF997755);
              for (int i = 0; i < 30; ++i) {
                  const double x = dice.range(0, side), y = dice.range(0, side), r = dice.range(1, 2.5) * s;
                  wrapped(side, side, x, y,
                          [&](double X, double Y) { blob(cr, X, Y, r, r * 0.7, 0xFF887766); });
              }
          }}},
        // Autumn forest: moss and fallen leaves.
        {7,
         {0xFF887744,
          [](cairo_t* cr, double side, double s, Dice& dice) {
              for (int i = 0; i < 8; ++i) {
                  const double x = dice.range(0, side), y = dice.range(0, side), r = dice.range(20, 34) * s;
                  wrapped(side, side, x, y,
                          [&](double X, double Y) { softBlob(cr, X, Y, r, r * 0.5, 0x60667733); });
              }
              const uint32_t leaves[] = {0xFFDD6622, 0xFFEEAA22, 0xFFBB3322, 0xFFCC8833};
              for (int i = 0; i < 40; ++i) {
                  // Half a turn covers every orientation, because an ellipse looks the same after
                  // 180 degrees.
                  const double x = dice.range(0, side), y = dice.range(0, side), a = dice.range(0, M_PI);
                  // next() stays below 1, so the index is 0 to 3: a draw of 0.6 gives 2.4 and
                  // picks leaves[2].
                  const uint32_t c = leaves[static_cast<int>(dice.next() * 4) % 4];
                  wrapped(side, side, x, y, [&](double X, double Y) {
                      cairo_save(cr);
                      cairo_translate(cr, X, Y);
                      // Cairo applies the latest transform first: the leaf is turned, then
                      // squashed, and so lies flat on the ground. Swapping the two calls would
                      // turn an already squashed leaf instead.
                      cairo_scale(cr, 1, 0.5);
                      cairo_rotate(cr, a);
                      blob(cr, 0, 0, 4 * s, 2 * s, c);
                      cairo_restore(cr);
                  });
              }
          }}},
        // Toy room: wooden floor boards along the road direction.
        {9,
         {0xFFCC9966,
          [](cairo_t* cr, double side, double s, Dice& dice) {
              isoStripes(cr, side, side / 8, side / 16, 0xFFBB8855);
              // Same period and start as the boards, so the joint runs along the upper edge of
              // each darker board.
              isoStripes(cr, side, side / 8, 1.2 * s, 0xFF996644);
              for (int i = 0; i < 10; ++i) {
                  const double x = dice.range(0, side), y = dice.range(0, side);
                  wrapped(side, side, x, y,
                          [&](double X, double Y) { blob(cr, X, Y, 3 * s, 1.5 * s, 0xFFAA7744); });
              }
          }}},
        // Space station: metal deck plates, rivets and faint light lines.
        {99,
         {0xFF333344,
          [](cairo_t* cr, double side, double s, Dice&) {
              isoGrid(cr, side, side / 4, 2 * s, 0xFF222233);
              isoStripes(cr, side, side / 2, 1.2 * s, 0xFF22AACC);
              const double a = side / 4;
              // Rows are side / 8 apart and odd rows shift by half a step. y / (a / 2) is the row
              // number, and it is exact because side is a whole number, so fmod tells odd from
              // even reliably. The eight rows keep the stagger intact across the tile edge.
              for (double y = 0; y < side; y += a / 2)
                  for (double x = 0; x < side; x += a)
                      wrapped(side, side, x + (std::fmod(y / (a / 2), 2) ? a / 2 : 0), y + a / 4,
                              [&](double X, double Y) { blob(cr, X, Y, 1.6 * s, 0.9 * s, 0xFF555566); });
          }}},
    };
    return t;
}

// For the grounds, whose base colour has covered every pixel; the weather pictures go through
// toBitmap() instead.
platform::Bitmap opaque(const Canvas& CANVAS) {
    return platform::Bitmap::fromPixels(CANVAS.width(), CANVAS.height(), CANVAS.toPixels(), false);
}

} // namespace

// Follows the theme table in ascending order, so a new theme there is written out by writeAll()
// without further changes. The ids have gaps: there is no 8.
const std::vector<int>& GroundArt::PACK_IDS() {
    static const std::vector<int> ids = [] {
        std::vector<int> out;
        for (const auto& [id, theme] : themes())
            out.push_back(id);
        return out;
    }();
    return ids;
}

platform::Bitmap GroundArt::flat(int PACK_ID, double SCALE) {
    auto it = themes().find(PACK_ID);
    if (it == themes().end()) return {};
    const int side = static_cast<int>(std::lround(PERIOD * SCALE));
    Canvas canvas(side, side);
    // The themes paint only parts of the tile, so the base must cover all of it first.
    setColor(canvas.cr(), it->second.base);
    cairo_paint(canvas.cr());
    // The scale stays out of the seed, so a pack's tile shows the same marks at each size.
    Dice dice(static_cast<uint32_t>(PACK_ID + 1));
    it->second.draw(canvas.cr(), side, SCALE, dice);
    return opaque(canvas);
}

platform::Bitmap GroundArt::cloud() {
    const double side = WEATHER_SIDE;
    Canvas canvas(WEATHER_SIDE, WEATHER_SIDE);
    cairo_t* cr = canvas.cr();
    Dice dice(77);
    // A few clusters of overlapping puffs, white on top of a grey underside.
    for (int c = 0; c < 5; ++c) {
        const double cx = dice.range(0, side), cy = dice.range(0, side), size = dice.range(45, 75);
        for (int k = 0; k < 7; ++k) {
            const double x = cx + dice.range(-1.2, 1.2) * size, y = cy + dice.range(-0.6, 0.6) * size;
            const double r = size * dice.range(0.5, 0.9);
            // The grey puff is larger and sits 0.2 r lower, so it shows beneath the white one. A
            // puff ends at most 157.5 pixels sideways from its cluster's centre, well within one
            // period of 512.
            wrapped(side, side, x, y, [&](double X, double Y) {
                softBlob(cr, X, Y + r * 0.2, r, r * 0.8, 0xC0B8C4D0);
                softBlob(cr, X, Y, r * 0.9, r * 0.7, 0xD0FFFFFF);
            });
        }
    }
    // Solid puffs with soft rims, then the whole layer at half strength: the world shows through.
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
    // DEST_IN multiplies what is already drawn by the source's alpha and ignores its colour: alpha
    // 0.8 becomes 0.4. It has to follow the last puff, since anything drawn earlier is halved and
    // anything later would be masked wrongly.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_paint(cr);
    return canvas.toBitmap();
}

platform::Bitmap GroundArt::rain() {
    const double side = WEATHER_SIDE;
    Canvas canvas(WEATHER_SIDE, WEATHER_SIDE);
    cairo_t* cr = canvas.cr();
    // Hard steps survive the 4-bit alpha: no smoothing, and a crossing streak replaces what it crosses.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // With the default operator, two crossing streaks of alpha 0x66 would blend to about 0xA3,
    // which is not a 4-bit level; 0x66 and 0x99 both are.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    Dice dice(31);
    for (int i = 0; i < 260; ++i) {
        const double x = dice.range(0, side), y = dice.range(0, side), len = dice.range(14, 30);
        const uint32_t color = dice.next() < 0.5 ? 0x66DDEEFF : 0x99FFFFFF;
        wrapped(side, side, x, y, [&](double X, double Y) {
            cairo_move_to(cr, X, Y);
            // Leans left by 0.18 of its length: a streak 20 long ends 3.6 pixels to the left.
            cairo_line_to(cr, X - len * 0.18, Y + len);
            setColor(cr, color);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        });
    }
    return canvas.toBitmap();
}

bool GroundArt::writeAll(const std::filesystem::path& OUT, std::string& ERROR) {
    std::vector<std::future<std::string>> jobs;
    // Each job copies its scale, because the loop variable is gone by the time it may run. OUT is
    // only referenced, which holds because the jobs are waited for before this function returns.
    for (const Scale& scale : SCALES)
        jobs.push_back(std::async(std::launch::async, [&OUT, scale]() -> std::string {
            const auto folder = OUT / scale.folder / "backs";
            std::error_code ec;
            // The error code is not examined here; a missing folder shows up as a failed write
            // below, which ends this scale's job.
            std::filesystem::create_directories(folder, ec);
            for (int id : PACK_IDS()) {
                const auto file = folder / ("flat" + std::to_string(id) + ".png");
                if (!platform::Png::writeFile(file.string(), flat(id, scale.factor)))
                    return "grounds: cannot write " + file.string();
            }
            return "";
        }));
    std::error_code ec;
    std::filesystem::create_directories(OUT, ec);
    if (!platform::Png::writeFile((OUT / "cloud.png").string(), cloud()))
        ERROR = "grounds: cannot write cloud.png";
    if (!platform::Png::writeFile((OUT / "rain.png").string(), rain()))
        ERROR = "grounds: cannot write rain.png";
    // Waits for each job even after a failure and keeps the first message. Jobs return their
    // errors as strings, so only the calling thread touches ERROR and no lock is needed.
    for (auto& job : jobs) {
        std::string error = job.get();
        if (!error.empty() && ERROR.empty()) ERROR = error;
    }
    // The result is read from ERROR, so the caller must pass it in empty.
    return ERROR.empty();
}

} // namespace art
