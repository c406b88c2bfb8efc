/*
 * Tests a race layout in two stages and returns the failures as sentences. The first reads the raw
 * JSON: size, cells, library entries, levels and places in the lap. The second has TrackParser
 * build the chain of tiles and follows it once round, comparing each piece with the next, with its
 * editor entry and with the cells taken so far. A layout that cannot be read or parsed ends the
 * check early, since the later tests index the parsed pieces; other failures are collected
 * together.
 */
#include "layout/LayoutChecker.h"

#include "layout/LayoutPlacer.h"
#include "logic/LayoutJson.h"
#include "logic/TrackParser.h"

#include <cmath>
#include <map>
#include <tuple>

namespace {

// K counts from 0, while the message uses the place in the lap, which counts from 1.
std::string pieceName(int K, const Tile& T) {
    return "piece " + std::to_string(K + 1) + " (" + T.dataId + ")";
}

// The tolerance is absolute and takes up the rounding of computed coordinates.
bool near(double A, double B) {
    return std::fabs(A - B) < 1e-6;
}

// These are the first ids of the curve groups in LayoutPlacer's editorIdFor, the ones that can be
// mirrored; the two lists must agree.
bool isSideBend(const std::string& ID) {
    return ID == "$03" || ID == "$13" || ID == "$16" || ID == "$23";
}

// Takes the type code a Tile keeps in id, not the editor id it keeps in dataId.
bool isStraightKind(const std::string& TYPE) {
    return TYPE == "s1" || TYPE == "s2" || TYPE == "ss1" || TYPE == "ss2" || TYPE == "r4" || TYPE == "jo2" ||
           TYPE == "sp2";
}

} // namespace

const std::vector<std::string>& LayoutChecker::editorIds() {
    // The same 25 ids that LayoutPlacer's words can yield, with no $19 or $20. ContentGenerator
    // wants each one used by some track, so an id added here needs a word and a track as well.
    static const std::vector<std::string> ids = {
        "$01", "$02", "$03", "$04", "$05", "$06", "$07", "$08", "$09", "$10", "$11", "$12", "$13",
        "$14", "$15", "$16", "$17", "$18", "$21", "$22", "$23", "$24", "$25", "$26", "$27"};
    return ids;
}

std::vector<std::string> LayoutChecker::check(const nlohmann::json& LAYOUT) {
    std::vector<std::string> failures;
    auto fail = [&](const std::string& WHY) { failures.push_back(WHY); };

    if (!LAYOUT.is_object()) return {"the layout is not a JSON object"};
    if (auto refusal = layoutSizeRefusal(LAYOUT); !refusal.empty()) return {"refused: " + refusal};
    // The parser works on this copy, so the caller's layout stays as it was.
    nlohmann::json layout = LAYOUT;
    const int width = static_cast<int>(layoutNumber(layout, "width"));
    const int height = static_cast<int>(layoutNumber(layout, "height"));
    if (width <= 0 || height <= 0) fail("width and height must be positive");
    if (!layout.contains("tiles") || !layout["tiles"].is_array()) return {"the layout has no tiles"};
    const auto& cells = layout["tiles"];
    // One factor is widened before multiplying, so the product is not formed in int.
    if (width > 0 && height > 0 && cells.size() != static_cast<size_t>(width) * height)
        fail("tiles has " + std::to_string(cells.size()) + " cells, width × height is " +
             std::to_string(static_cast<long long>(width) * height));

    // Library entries by id, and every object's id among them.
    std::set<std::string> library;
    // Two forms are accepted: a list of entries that carry an id, or an object keyed by id. With
    // neither, the set stays empty and each placed object is reported.
    if (layout.contains("library") && layout["library"].is_array())
        for (const auto& e : layout["library"])
            library.insert(layoutText(e, "id"));
    else if (layout.contains("library") && layout["library"].is_object())
        for (const auto& [key, e] : layout["library"].items())
            library.insert(key);
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!cells[i].is_array()) {
            fail("cell " + std::to_string(i) + " is not a list");
            continue;
        }
        for (const auto& o : cells[i]) {
            const std::string id = layoutText(o, "id");
            if (!library.count(id))
                fail("cell " + std::to_string(i) + ": \"" + id + "\" has no library entry");
            // The fallback of -1 makes a missing level fail the range test.
            const int level = static_cast<int>(layoutNumber(o, "l", -1));
            if (level < 0 || level > 2)
                fail("cell " + std::to_string(i) + ": \"" + id + "\" has no level 0, 1 or 2");
            const bool road = TrackParser::isRoadObject(o);
            if (road && !Tile::isEditorId(id))
                fail("cell " + std::to_string(i) + ": unknown editor id \"" + id + "\"");
            // Level 1 belongs to road pieces alone, so both a road piece on another level and
            // scenery on level 1 are failures.
            if (road != (level == 1))
                fail("cell " + std::to_string(i) + ": \"" + id + "\" is " +
                     (road ? "a road piece off" : "on") + " the road level" +
                     (road ? "" : " without a place in the lap"));
        }
    }

    std::vector<TrackParser::Entry> entries;
    std::string why;
    if (!TrackParser::roadEntries(layout, entries, why)) {
        fail(why);
        return failures;
    }
    // Relies on the entries being in order of place. Places 1, 2, 2, 4 fail at the third entry,
    // reported as place 3; the loop then stops, because one gap would make the later places look
    // wrong too.
    for (size_t k = 0; k < entries.size(); ++k)
        if (entries[k].place != static_cast<double>(k + 1)) {
            fail("places in the lap must run 1.." + std::to_string(entries.size()) + ": place " +
                 std::to_string(k + 1) + " is missing or doubled");
            break;
        }

    std::vector<std::unique_ptr<Tile>> tiles;
    BezierTool path;
    Matrix world;
    if (!TrackParser::parseTrack(layout, tiles, path, world, &why)) {
        fail(why);
        return failures;
    }
    const int n = static_cast<int>(tiles.size());
    // From here on tiles[k] is read as the piece made from entries[k].
    const int start = TrackParser::startDirection(entries[0], entries[1]);

    const std::string& first = tiles[0]->dataId;
    if (first != "$02" && first != "$06" && first != "$07" && first != "$08")
        fail(pieceName(0, *tiles[0]) + ": the start piece must be a two-cell straight");
    if (!isStraightKind(tiles[1]->id))
        fail(pieceName(1, *tiles[1]) + ": the piece after the start must be straight");
    if (layoutNumber(entries[0].object, "y") != 0)
        fail(pieceName(0, *tiles[0]) + ": the start piece must lie at height 0");

    // The output holds the cell in x and y, the height in z and the heading in w. The chain sets
    // out from cell (0, 0) at height 0, so the last piece must lead back there with the starting
    // heading; the comparison is exact.
    const Vect& end = *tiles[n - 1]->output;
    if (end.x != 0 || end.y != 0 || end.z != 0 || static_cast<int>(end.w) != start)
        fail("the chain does not close: after " + pieceName(n - 1, *tiles[n - 1]) + " it reaches cell (" +
             std::to_string(static_cast<int>(end.x)) + ", " + std::to_string(static_cast<int>(end.y)) +
             ") at height " + std::to_string(static_cast<int>(end.z)) + " heading " +
             std::to_string(static_cast<int>(end.w)) + ", piece 1 begins at (0, 0) at height 0 heading " +
             std::to_string(start));

    int changes = 0;
    // Maps a cell and its height level to the first piece found there.
    std::map<std::tuple<int, int, int>, int> occupied;
    for (int k = 0; k < n; ++k) {
        const Tile& t = *tiles[k];
        // The wrap compares the last piece with piece 0, so the joint at the start line is tested
        // like the others.
        const Tile& next = *tiles[(k + 1) % n];
        // Turns the rotation in degrees into the heading 0 to 3 that LayoutPlacer uses: 0 gives 2,
        // 90 gives 3, 180 gives 0 and 270 gives 1.
        const int w = ((t.rotation + 180) % 360) / 90;
        const int exit = static_cast<int>(t.output->w);
        if (t.changeRail) {
            if (k == 0)
                fail(pieceName(k, t) + ": the start piece cannot change lanes");
            else
                ++changes;
        }
        // Each rail has four points, rail 0 at 0 to 3 and rail 1 at 4 to 7. The last point of a
        // rail here must meet the first point of the same rail on the next piece.
        for (int r = 0; r < 2; ++r) {
            const Vect& a = *t.points[r * 4 + 3];
            const Vect& b = *next.points[r * 4];
            if (!near(a.x, b.x) || !near(a.y, b.y) || !near(a.z, b.z)) {
                // A gap at equal height along one axis only points to a missing join or split, so
                // the message adds that hint.
                const bool lanes = near(a.z, b.z) && (near(a.x, b.x) || near(a.y, b.y));
                fail(pieceName(k, t) + " and " + pieceName((k + 1) % n, next) + " do not meet on rail " +
                     std::to_string(r) +
                     (lanes ? ": a single-lane stretch must begin with a join and end with a split" : ""));
                break;
            }
        }
        // Heights: an entry's lift is the height of the piece's lower end, never below ground.
        const double zStart = k == 0 ? 0 : tiles[k - 1]->output->z, zEnd = t.z;
        // A ramp from 0 to 80 and one from 80 to 0 both need a lift of 0, while a flat piece at 80
        // needs 80.
        const double base = std::min(zStart, zEnd);
        if (base < 0) fail(pieceName(k, t) + ": runs below ground");
        if (t.offY != static_cast<int>(base))
            fail(pieceName(k, t) + ": lifted by " + std::to_string(t.offY) + " but lies at height " +
                 std::to_string(static_cast<int>(base)));
        // Editor cell and mirror flag of the drawn picture.
        const auto footprint = LayoutPlacer::footprintOf(t.id, t.x, t.y, w, exit);
        const auto own = LayoutPlacer::ownCellOf(footprint);
        // A cell is 100 world units wide, and its corner at (x, y + 1) is the left vertex that
        // LayoutPlacer::editorCell starts from. The lift is added back to pY below, so raised
        // pieces are compared at ground height.
        const double sx = world.transformX(100.0 * own.first, 100.0 * (own.second + 1));
        const double sy = world.transformY(100.0 * own.first, 100.0 * (own.second + 1));
        if (!near(sx, t.pX) || !near(sy, t.pY + t.offY))
            fail(pieceName(k, t) + ": placed in the wrong editor cell for the road it makes (origin " +
                 std::to_string(static_cast<int>(t.pX)) + ", " +
                 std::to_string(static_cast<int>(t.pY + t.offY)) + " instead of " +
                 std::to_string(static_cast<int>(std::lround(sx))) + ", " +
                 std::to_string(static_cast<int>(std::lround(sy))) + ")");
        const bool mirror = layoutFlag(entries[k].object, "f");
        // Mirrors the rule in editorIdFor: straights flip when they run along y, while curves flip
        // only as side bends, entered in 0 turning right or in 3 turning left.
        bool wantMirror = w == 1 || w == 3;
        if (Tile::isCurve(t.id)) {
            const bool right = t.id[1] == 'r';
            wantMirror = isSideBend(t.dataId) && ((w == 0 && right) || (w == 3 && !right));
        }
        if (mirror != wantMirror)
            fail(pieceName(k, t) + ": mirror flag should be " + (wantMirror ? "1" : "0"));
        if ((t.dataId == "$08" && w < 2) || (t.dataId == "$07" && w >= 2))
            fail(pieceName(k, t) + ": its boost arrows point against the direction of travel");
        // Two pieces in one cell at one height (a bridge must be a level higher).
        for (size_t c = 0; c < footprint.size(); ++c) {
            // A ramp's first half lies at its start height, its second half at its end height.
            const double z = c < footprint.size() / 2 ? zStart : zEnd;
            // Levels are 80 high, so a bridge at 80 over road at 0 has its own key and does not
            // clash.
            const auto key = std::make_tuple(footprint[c].first, footprint[c].second,
                                             static_cast<int>(std::floor(z / 80)));
            // emplace keeps the first piece when the key is taken, and it then points at that
            // piece. Two entries with the same cell and index are one editor object, which cannot
            // overlap itself.
            auto [it, fresh] = occupied.emplace(key, k);
            const auto& a = entries[it->second];
            const bool sameObject = a.cell == entries[k].cell && a.index == entries[k].index;
            if (!fresh && !sameObject)
                fail(pieceName(k, t) + " overlaps " + pieceName(it->second, *tiles[it->second]) +
                     " in cell (" + std::to_string(footprint[c].first) + ", " +
                     std::to_string(footprint[c].second) + ")");
        }
    }
    // Zero is even, so a lap without a single lane change fails too.
    if (changes % 2 == 0)
        fail("the lanes change " + std::to_string(changes) +
             " times after the start piece: it must be an odd number, or the opponent starts on the player");
    return failures;
}

// Gives an empty set when the entries cannot be read; the reason is dropped.
std::set<std::string> LayoutChecker::roadIds(const nlohmann::json& LAYOUT) {
    nlohmann::json layout = LAYOUT;
    std::vector<TrackParser::Entry> entries;
    std::string why;
    std::set<std::string> ids;
    if (TrackParser::roadEntries(layout, entries, why))
        for (const auto& e : entries)
            ids.insert(layoutText(e.object, "id"));
    return ids;
}
