#pragma once
// The pictures that carry a pack's theme: its pack picture, its unlock poster and the thumbnails of its
// tracks, each in the pack's own colours (CONTENT.md's themes).
#include <cairo.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace art::gui {

struct PackTheme {
    int id = 0;
    uint32_t skyTop = 0, skyLow = 0; // sky bands
    uint32_t ground = 0, groundDark = 0;
    uint32_t road = 0, roadEdge = 0;
    uint32_t accent = 0; // the theme's signal colour (roofs, lava, neon)
    bool night = false;  // stars in the sky, lit windows
};

// The theme of a pack id (0 to 9 and 99); pack 0's for any other id.
const PackTheme& packTheme(int PACK_ID);

// A scene card of W × H design pixels with its top-left at the origin: sky, horizon, ground, a track loop and
// the theme's props.
void paintPackScene(cairo_t* CR, int PACK_ID, double W, double H);

// A small prop of the theme standing with its foot at (X, Y), about SIZE high; VARIANT picks one of the
// theme's props.
void paintProp(cairo_t* CR, const PackTheme& THEME, int VARIANT, double X, double Y, double SIZE);

// Where the track grid draws the car icon on a thumbnail, in design pixels from its top-left corner;
// false for a thumbnail the grid gives no icon.
struct IconSpot {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool mirrored = false; // the grid flips the icon about the table's x, so it extends to the left
};
bool carIconSpot(const std::string& THUMBNAIL, IconSpot& SPOT);

constexpr double THUMB_W = 130, THUMB_H = 124;
// A track thumbnail of THUMB_W × THUMB_H design pixels at the origin: a top view of LAYOUT (the editor JSON
// of a race layout) in the theme, nothing but ground under the car-icon spot of the thumbnail's name.
void paintThumbnail(cairo_t* CR, const PackTheme& THEME, const std::string& NAME,
                    const nlohmann::json& LAYOUT, int ROAD_ID);

} // namespace art::gui
