#pragma once
#include "logic/BezierTool.h"
#include "logic/Matrix.h"
#include "logic/Tile.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

// Turns a race layout into its road pieces in lap order, the closed two-lane rail path (two passes, so that
// with a lane change the second lap runs on the other lanes) and the world transform of the track plane.
class TrackParser {
public:
    // Writes tx, ty, px and py into every object of RACE_DATA. On failure (no width or tiles, fewer than two
    // road pieces, an unknown editor id, a place in the lap that is not a number) logs the reason, gives it
    // in ERROR, and leaves TILES and PATH empty.
    static bool parseTrack(nlohmann::json& RACE_DATA, std::vector<std::unique_ptr<Tile>>& TILES,
                           BezierTool& PATH, Matrix& WORLD_TRANSFORM, std::string* ERROR = nullptr);

    // The road entries of a layout in lap order (after the commas are split), each with its place; the
    // parse's first step, also used by the layout checker. False with a reason for a bad layout.
    struct Entry {
        nlohmann::json object;
        double place;
        // The editor object it comes from: its cell and its index in the cell (the places of one split object
        // share both).
        size_t cell = 0, index = 0;
    };
    static bool roadEntries(nlohmann::json& RACE_DATA, std::vector<Entry>& ENTRIES, std::string& ERROR);
    // An object is a road piece when its track is present and neither empty nor the number 0.
    static bool isRoadObject(const nlohmann::json& OBJECT);
    // Start direction (0..3) from the first two entries.
    static int startDirection(const Entry& FIRST, const Entry& SECOND);
    // The world transform for piece 0 entered in START_DIRECTION from an entry at (PX, PY).
    static Matrix worldTransformFor(double PX, double PY, int START_DIRECTION);
};
