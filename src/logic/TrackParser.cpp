/*
 * Turns the layout's grid into a drivable track in stages. roadEntries() collects the objects with
 * a place in the lap and sorts them by it; the first two fix the start direction, which sets both
 * the world transform and the seed from which the chain of tiles grows. Each tile starts from the
 * output of the one before it, so they have to be built in lap order. The finished tiles then give
 * the control points of the two-lap path.
 */
#include "logic/TrackParser.h"

#include "debug.h"
#include "logic/LayoutJson.h"
#include "utils/Rounding.h"
#include "utils/TextSplit.h"
#include "utils/UtilsString.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

// The number has to fill the whole trimmed text, so "12a" and a blank text are refused, and the
// finite test refuses "inf" and "nan", which strtod accepts. PLACE may have been written even when
// the answer is false.
bool parsePlace(const std::string& TEXT, double& PLACE) {
    const std::string t = UtilsString::trimWhitespaces(TEXT);
    if (t.empty()) return false;
    char* end = nullptr;
    PLACE = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size() && std::isfinite(PLACE);
}

bool fail(std::string* ERROR, const std::string& WHY) {
    debug("TrackParser.parseTrack(): " + WHY);
    if (ERROR) *ERROR = WHY;
    return false;
}

} // namespace

bool TrackParser::roadEntries(nlohmann::json& RACE_DATA, std::vector<Entry>& ENTRIES, std::string& ERROR) {
    ENTRIES.clear();
    if (!RACE_DATA.is_object()) return ERROR = "the layout is not an object", false;
    // The width divides the cell index below, so it must be positive before the loop starts.
    const int width = toInt32(layoutNumber(RACE_DATA, "width"));
    if (width <= 0) return ERROR = "the layout has no width", false;
    auto cells = RACE_DATA.find("tiles");
    if (cells == RACE_DATA.end() || !cells->is_array()) return ERROR = "the layout has no tiles", false;

    for (size_t i = 0; i < cells->size(); ++i) {
        nlohmann::json& cell = (*cells)[i];
        if (!cell.is_array()) continue;
        const int col = static_cast<int>(i % width), row = static_cast<int>(i / width);
        // Objects are taken from the last to the first in a cell; the stable sort below keeps this
        // order for equal places.
        for (size_t k = cell.size(); k-- > 0;) {
            nlohmann::json& object = cell[k];
            if (!object.is_object()) continue;
            object["tx"] = col;
            object["ty"] = row;
            // Odd rows are shifted by half a tile and rows lie 40 apart: column 2 of row 3 gives
            // px 2 * 160 + 80 = 400 and py 120, less the object's own y.
            object["px"] = col * 160 + (row % 2) * 80;
            object["py"] = row * 40 - layoutNumber(object, "y");

            // This test comes after the four positions are written, so that objects which are not
            // road get them too.
            if (!isRoadObject(object)) continue;
            const nlohmann::json& track = object["track"];
            if (track.is_number()) {
                ENTRIES.push_back({object, track.get<double>(), i, k});
                continue;
            }
            if (!track.is_string())
                return ERROR = "cell " + std::to_string(i) + ": track is not a number", false;
            const std::string text = track.get<std::string>();
            const std::vector<std::string> parts = splitText(text, ',');
            for (const std::string& part : parts) {
                double place;
                if (!parsePlace(part, place))
                    return ERROR = "cell " + std::to_string(i) + ": track \"" + text + "\" is not a number",
                           false;
                // A track of "3,17" puts one object into the lap twice, at places 3 and 17. Each
                // copy carries its own place as its track and only the keys listed here.
                if (parts.size() > 1) {
                    nlohmann::json copy = nlohmann::json::object();
                    for (const char* key : {"id", "tx", "ty", "x", "y", "px", "py", "f"})
                        if (object.contains(key)) copy[key] = object[key];
                    copy["track"] = UtilsString::trimWhitespaces(part);
                    ENTRIES.push_back({copy, place, i, k});
                } else {
                    ENTRIES.push_back({object, place, i, k});
                }
            }
        }
    }
    std::stable_sort(ENTRIES.begin(), ENTRIES.end(),
                     [](const Entry& A, const Entry& B) { return A.place < B.place; });
    if (ENTRIES.size() < 2) return ERROR = "the layout has fewer than two road pieces", false;
    return true;
}

bool TrackParser::isRoadObject(const nlohmann::json& OBJECT) {
    auto track = OBJECT.find("track");
    if (track == OBJECT.end() || track->is_null()) return false;
    if (track->is_number()) return track->get<double>() != 0;
    // Only the empty text is excluded here: the text "0" counts as road, and so does a value such
    // as true, which roadEntries() then refuses with an error.
    return !(track->is_string() && track->get_ref<const std::string&>().empty());
}

int TrackParser::startDirection(const Entry& FIRST, const Entry& SECOND) {
    const double ty0 = layoutNumber(FIRST.object, "ty"), ty1 = layoutNumber(SECOND.object, "ty");
    const double tx0 = layoutNumber(FIRST.object, "tx"), tx1 = layoutNumber(SECOND.object, "tx");
    // A second piece in a smaller row, or further right in the same row, counts as upwards. Going
    // from row 5 to row 4 gives direction 0, or 1 when the first object has its f flag set.
    const bool upwards = ty0 > ty1 || (ty0 == ty1 && tx0 < tx1);
    if (!layoutFlag(FIRST.object, "f")) return upwards ? 0 : 2;
    return upwards ? 1 : 3;
}

Matrix TrackParser::worldTransformFor(double PX, double PY, int START_DIRECTION) {
    double tx, ty;
    switch (START_DIRECTION) {
    case 2:
        tx = PX, ty = PY - 80;
        break;
    case 3:
        tx = PX + 160, ty = PY - 80;
        break;
    default:
        tx = PX + 80, ty = PY - 40;
        break;
    }
    // A cell of 100 × 100 becomes a diamond of 160 × 80: 113.137… = √(80² + 80²).
    Matrix m;
    // The order of the steps matters: a cell edge of 100 grows to 113.137, spans 80 by 80 after
    // the turn of 45°, and 80 by 40 once y is halved.
    m.scale(113.13708498984761 / 100, 113.13708498984761 / 100);
    m.rotate(std::numbers::pi / 4);
    m.scale(1, 0.5);
    m.translate(tx, ty);
    return m;
}

bool TrackParser::parseTrack(nlohmann::json& RACE_DATA, std::vector<std::unique_ptr<Tile>>& TILES,
                             BezierTool& PATH, Matrix& WORLD_TRANSFORM, std::string* ERROR) {
    TILES.clear();
    PATH.destroy();
    std::vector<Entry> entries;
    std::string why;
    if (!roadEntries(RACE_DATA, entries, why)) return fail(ERROR, why);

    const int direction = startDirection(entries[0], entries[1]);
    WORLD_TRANSFORM = worldTransformFor(layoutNumber(entries[0].object, "px"),
                                        layoutNumber(entries[0].object, "py"), direction);

    Tile seed;
    // Piece 0 starts at cell (0, 0) and height 0 of the track plane; the world transform carries
    // that origin to its place in the layout.
    seed.output->set(0, 0, 0, direction);
    const Tile* previous = &seed;
    for (size_t k = 0; k < entries.size(); ++k) {
        auto tile = std::make_unique<Tile>(entries[k].object, *previous);
        if (!tile->valid()) {
            TILES.clear();
            return fail(ERROR, "piece " + std::to_string(k) + ": unknown editor id \"" + tile->dataId + "\"");
        }
        TILES.push_back(std::move(tile));
        // This points at the tile on the heap, so it stays valid while TILES grows.
        previous = TILES.back().get();
    }

    const size_t n = TILES.size();
    // The lane is carried over from the first pass to the second. With ten pieces and one lane
    // change at piece 5, the first lap uses rail 0 up to piece 5 and rail 1 after it, and the
    // second lap the reverse. Both passes flip it equally often, so it ends at 0 again and the
    // path closes.
    int r = 0;
    for (int pass = 0; pass < 2; ++pass) {
        // The closing joint: piece 0 takes its incoming control point from the last piece. Rail 1
        // starts at index 4, so with r = 1 the points used are 4, 6 and 5.
        PATH.addControlPoint(TILES[0]->points[r * 4], TILES[n - 1]->points[r * 4 + 2],
                             TILES[0]->points[r * 4 + 1]);
        TILES[0]->rail = r;
        for (size_t i = 1; i < n; ++i) {
            PATH.addControlPoint(TILES[i]->points[r * 4], TILES[i - 1]->points[r * 4 + 2],
                                 TILES[i]->points[r * 4 + 1]);
            TILES[i]->rail = r;
            // The flip follows the piece's own points, so the piece is entered on the old lane,
            // while the next piece already reads this one's P2 on the new lane.
            if (TILES[i]->changeRail) r = 1 - r;
        }
    }
    PATH.update();
    return true;
}
