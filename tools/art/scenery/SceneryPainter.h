#pragma once
// Draws every scenery picture of the packs by its library id: ground decals (level 0) and objects (level 2),
// and the numbered frames of the animated ones.
#include <cairo.h>

#include <string>
#include <vector>

namespace art {

class SceneryPainter {
public:
    // Every id this painter can draw.
    static std::vector<std::string> ids();
    static bool has(const std::string& ID);
    // Draws picture ID into CR in design pixels (the caller scales): the frame's top-left corner is (0, 0)
    // and the ground centre of the picture's cell is at (GROUND_X, GROUND_Y). FRAME of FRAMES picks the
    // animation frame (0 of 1 for a still picture). False for an unknown id.
    static bool paint(cairo_t* CR, const std::string& ID, double GROUND_X, double GROUND_Y, int FRAME = 0,
                      int FRAMES = 1);
};

} // namespace art
