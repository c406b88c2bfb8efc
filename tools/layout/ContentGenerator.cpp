/*
 * Turns track descriptions into race layout files and one XML export, held in memory as text. A
 * track's shape is split into words, resolved into placed pieces and put on an editor grid by
 * LayoutPlacer. Scenery is then strewn over cells the road leaves free, the library is collected
 * from the ids in use, and LayoutChecker tests the finished layout. That order matters, because
 * the library can only list ids already in the tiles. Failures of single tracks are gathered
 * without ending the run, so one call can report many.
 */
#include "layout/ContentGenerator.h"

#include "layout/LayoutChecker.h"
#include "layout/LayoutPlacer.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>

namespace {

using ojson = nlohmann::ordered_json;

// Small deterministic generator, the same on every build (the standard distributions are not).
struct Random {
    // Must not become zero: xorshift maps zero to zero, and each later draw would be 0. The + 1 in
    // the constructor gives seed 0 the state 1.
    uint64_t state;
    explicit Random(uint64_t SEED) : state(SEED * 0x9E3779B97F4A7C15ull + 1) {}
    // One xorshift step. The shifts, their order and the final cut to 32 bits decide every scenery
    // pick, so changing them redraws all generated layouts.
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint32_t>(state >> 11);
    }
    // Lies in 0 to 0.999999, so a roll is always below a density of 1 and never below one of 0.
    double unit() { return (next() % 1000000) / 1000000.0; }
    // N must be above 0, as it is the divisor; the result is 0 to N - 1.
    int below(int N) { return static_cast<int>(next() % static_cast<uint32_t>(N)); }
};

// Gives FALLBACK both when KEY is absent and when its value is not a string, so a number written
// where text belongs raises no error here.
std::string str(const nlohmann::json& J, const char* KEY, const std::string& FALLBACK = "") {
    auto it = J.find(KEY);
    return it != J.end() && it->is_string() ? it->get<std::string>() : FALLBACK;
}
// A quoted number counts as absent and gives FALLBACK; a fraction is cut, so 2.7 reads as 2.
int num(const nlohmann::json& J, const char* KEY, int FALLBACK = 0) {
    auto it = J.find(KEY);
    return it != J.end() && it->is_number() ? it->get<int>() : FALLBACK;
}

// Scenery of one pack, split by level.
struct Scenery {
    // Level 0 ids go to ground, those of other levels to objects. Both follow the library's key
    // order, so adding a picture can change which id a given pick lands on.
    std::vector<std::string> ground, objects;
};

// Screen centre x and row of an editor cell.
int centreX(int COL, int ROW) {
    // Odd rows sit half a cell to the right: column 0 is centred on 80 in row 0 and on 160 in row
    // 1.
    return COL * 160 + (ROW % 2) * 80 + 80;
}

// Walks the grid row by row and gives a cell without road at most one picture. The sequence
// depends only on SEED, which the caller sets to the track id, so a rebuild with unchanged input
// yields the same scenery.
void addScenery(ojson& LAYOUT, const LayoutPlacer::Grid& GRID, const Scenery& SCENERY,
                const nlohmann::json& LIBRARY, double DENSITY, int SEED) {
    std::set<std::pair<int, int>> road(GRID.covered.begin(), GRID.covered.end());
    Random random(static_cast<uint64_t>(SEED) + 7);
    auto& tiles = LAYOUT["tiles"];
    for (int row = 0; row < GRID.height; ++row)
        for (int col = 0; col < GRID.width; ++col) {
            // The draws come before the first continue, so a cell uses up the same share of the
            // sequence whether or not it holds road. Moving one below a test would change the
            // scenery of the cells after it.
            const double roll = random.unit();
            const int pick = random.below(1000);
            // Drawn but unused since scenery stopped mirroring; kept so every later pick stays the same.
            random.below(2);
            const int wave = 1 + random.below(7);
            if (road.count({col, row})) continue;
            // Objects are drawn over the cars: keep them where their picture cannot reach the road above
            // them.
            bool clear = true;
            // Cell centres lie multiples of 80 apart, so below 200 means a distance of 0, 80 or
            // 160. Road up to six rows above, in the same row or one row below rules an object
            // out.
            for (const auto& [c, r] : road)
                if (r >= row - 6 && r <= row + 1 && std::abs(centreX(c, r) - centreX(col, row)) < 200)
                    clear = false;
            const std::vector<std::string>* list = nullptr;
            // With a density of 0.22, a roll below 0.22 takes an object and one from there to
            // 0.396 a ground picture. A low roll that cannot take an object, for want of room or
            // of objects, falls through to the ground list.
            if (roll < DENSITY && clear && !SCENERY.objects.empty())
                list = &SCENERY.objects;
            else if (roll < DENSITY * 1.8 && !SCENERY.ground.empty())
                list = &SCENERY.ground;
            if (!list) continue;
            const std::string id = (*list)[pick % list->size()];
            const auto& pic = LIBRARY["scenery"][id];
            ojson entry;
            entry["id"] = id;
            entry["l"] = pic["level"];
            entry["x"] = 0;
            entry["y"] = 0;
            // Never mirrored: a mirrored picture would take its light from the other side.
            entry["f"] = 0;
            if (pic.value("wave", false)) entry["a"] = wave;
            tiles[row * GRID.width + col].push_back(entry);
        }
}

// The layout's library: every id it uses, as the picture library anchors it.
void addLibrary(ojson& LAYOUT, const nlohmann::json& LIBRARY, int PACK) {
    // The set drops repeats and sorts the ids, so the library has one entry for each and its order
    // does not depend on where the pictures lie.
    std::set<std::string> ids;
    for (const auto& cell : LAYOUT["tiles"])
        for (const auto& o : cell)
            ids.insert(o["id"].get<std::string>());
    ojson library = ojson::array();
    for (const std::string& id : ids) {
        // An id found under road is taken from there even if scenery has it too, and it never gets
        // the animate flag.
        const bool road = LIBRARY["road"].contains(id);
        const auto& pic = road ? LIBRARY["road"][id] : LIBRARY["scenery"][id];
        ojson e;
        e["id"] = id;
        e["x"] = pic["x"];
        e["y"] = pic["y"];
        // Pack 6 animates "28", "32" and "33" by its own rule; others say so in the library.
        const bool packRule = PACK == 6 && (id == "28" || id == "32" || id == "33");
        if (!road && pic.value("frames", 0) > 0 && !packRule) e["animate"] = true;
        library.push_back(e);
    }
    LAYOUT["library"] = library;
}

std::string dumpLayout(const ojson& LAYOUT) {
    // One cell per line keeps the files readable and their diffs small.
    std::ostringstream s;
    // The outer braces and keys are written by hand, so a key of LAYOUT other than these four
    // would not reach the file.
    s << "{\"width\":" << LAYOUT["width"].dump() << ",\"height\":" << LAYOUT["height"].dump()
      << ",\n\"library\":[\n";
    const auto& lib = LAYOUT["library"];
    for (size_t i = 0; i < lib.size(); ++i)
        s << lib[i].dump() << (i + 1 < lib.size() ? ",\n" : "\n");
    s << "],\n\"tiles\":[\n";
    const auto& tiles = LAYOUT["tiles"];
    for (size_t i = 0; i < tiles.size(); ++i)
        s << tiles[i].dump() << (i + 1 < tiles.size() ? ",\n" : "\n");
    s << "]}\n";
    return s.str();
}

} // namespace

bool ContentGenerator::generate(const nlohmann::json& TRACKS, const nlohmann::json& LIBRARY,
                                std::map<std::string, std::string>& FILES, std::vector<std::string>& ERRORS) {
    // Results of an earlier call are dropped. Later failures do not empty FILES again, so the
    // caller must look at the return value before using the texts.
    FILES.clear();
    ERRORS.clear();
    auto fail = [&](const std::string& WHY) { ERRORS.push_back(WHY); };
    if (!TRACKS.contains("packs") || !TRACKS.contains("shapes") || !LIBRARY.contains("scenery") ||
        !LIBRARY.contains("road")) {
        fail("tracks.json needs shapes and packs, library.json road and scenery");
        return false;
    }
    std::map<int, Scenery> scenery;
    for (const auto& [id, pic] : LIBRARY["scenery"].items()) {
        // A picture without a pack number is filed under -1, and one without a level counts as
        // ground.
        Scenery& s = scenery[num(pic, "pack", -1)];
        (num(pic, "level") == 0 ? s.ground : s.objects).push_back(id);
    }

    pugi::xml_document doc;
    auto root = doc.append_child("data");
    auto cars = root.append_child("cars");
    for (const auto& car : TRACKS["cars"]) {
        const int id = num(car, "id");
        auto e = cars.append_child("car");
        e.append_attribute("id") = id;
        e.append_attribute("scale") = num(car, "scale", 100);
        e.append_attribute("packRef") = num(car, "packRef", 0);
        e.append_child("name").text() = str(car, "name").c_str();
        auto atlas = e.append_child("atlas");
        atlas.append_attribute("image") = ("car" + std::to_string(id) + ".png").c_str();
        atlas.append_attribute("xml") = ("car" + std::to_string(id) + ".xml").c_str();
        auto sound = e.append_child("sound");
        sound.append_attribute("params") = str(car, "params").c_str();
        sound.text() = str(car, "sound").c_str();
        e.append_child("color").text() = str(car, "color").c_str();
    }
    auto roads = root.append_child("roads");
    for (const auto& road : TRACKS["roads"]) {
        const int id = num(road, "id");
        auto e = roads.append_child("road");
        e.append_attribute("id") = id;
        e.append_attribute("packRef") = num(road, "packRef", 0);
        auto atlas = e.append_child("atlas");
        atlas.append_attribute("image") = ("road" + std::to_string(id) + ".png").c_str();
        atlas.append_attribute("xml") = ("road" + std::to_string(id) + ".xml").c_str();
    }

    std::set<std::string> sequences, usedIds;
    std::map<std::string, int> flags;
    auto packs = root.append_child("packs");
    for (const auto& pack : TRACKS["packs"]) {
        const int packId = num(pack, "id");
        auto p = packs.append_child("pack");
        p.append_attribute("id") = packId;
        // Only keys the pack has become attributes. Strings are copied bare and other values as
        // JSON text, so a true becomes the word true without quotes.
        for (const char* key : {"premium", "gamecenter", "bonus", "coming", "social"})
            if (pack.contains(key))
                p.append_attribute(key) =
                    pack[key].is_string() ? pack[key].get<std::string>().c_str() : pack[key].dump().c_str();
        p.append_attribute("order") = num(pack, "order", 99);
        p.append_attribute("packRoot") = ("@{STORAGE}/packs/p" + std::to_string(packId)).c_str();
        p.append_child("name").text() = str(pack, "name").c_str();
        if (pack.contains("tracks") && !pack["tracks"].empty()) {
            auto atlas = p.append_child("atlas");
            atlas.append_attribute("image") = "scenery.png";
            atlas.append_attribute("xml") = "scenery.xml";
        }
        p.append_child("selectorTexture").text() = ("pack" + std::to_string(packId)).c_str();
        // A pack without a tracks key ends here with no tracks element, while one with an empty
        // list still gets an empty element.
        if (!pack.contains("tracks")) continue;
        auto tracks = p.append_child("tracks");
        std::set<std::string> inPack;
        bool ambience = false;
        const std::string thumbs = str(pack, "thumbnails", std::to_string(packId));
        int index = 0;
        for (const auto& track : pack["tracks"]) {
            // The fifth track of pack 3 has index 4 and id 304. The failure branches below also
            // raise index, so a faulty track keeps its number and the ones after it are not
            // renamed.
            const int id = packId * 100 + index;
            const std::string shape = str(track, "shape");
            const std::string name = "track" + std::to_string(id);
            if (!TRACKS["shapes"].contains(shape)) {
                fail(name + ": unknown shape \"" + shape + "\"");
                ++index;
                continue;
            }
            const std::string pieces = TRACKS["shapes"][shape].get<std::string>();
            std::vector<std::string> words;
            std::vector<PlacedPiece> placed;
            std::string why;
            const int start = num(track, "start", 2);
            if (!LayoutPlacer::splitWords(pieces, words, why) ||
                !LayoutPlacer::resolve(words, start, placed, why)) {
                fail(name + " (" + shape + "): " + why);
                ++index;
                continue;
            }
            // Compares the words after repeats are spelled out, so "F*2" and "F F" count as the
            // same sequence, as do two shapes of different names with equal words.
            std::string sequence;
            for (const auto& w : words)
                sequence += w + " ";
            if (!inPack.insert(sequence).second)
                fail(name + ": pack " + std::to_string(packId) + " uses " + shape + " twice");
            sequences.insert(sequence);

            const auto grid = LayoutPlacer::place(placed, 3);
            ojson layout = LayoutPlacer::roadLayout(placed, grid);
            // A pack with no pictures in the library gets an empty Scenery here, and its layout
            // then holds road alone.
            addScenery(layout, grid, scenery[packId], LIBRARY, track.value("density", 0.22), id);
            addLibrary(layout, LIBRARY, packId);
            // The checker takes the sorted json type while the layout is an ordered one, so it is
            // passed over as text.
            const nlohmann::json check = nlohmann::json::parse(layout.dump());
            for (const auto& f : LayoutChecker::check(check))
                fail(name + " (" + shape + "): " + f);
            for (const auto& p2 : placed)
                usedIds.insert(p2.editorId);
            // Stored even when the checks above failed, so the tests after the loops still see the
            // whole set.
            FILES["race/" + name + ".json"] = dumpLayout(layout);

            auto t = tracks.append_child("track");
            t.append_attribute("id") = id;
            t.append_attribute("name") = shape.c_str();
            t.append_attribute("carId") = num(track, "car", 1);
            t.append_attribute("roadId") = num(track, "road", 1);
            t.append_attribute("data") = (name + ".json").c_str();
            const std::string type = str(track, "type");
            if (!type.empty()) t.append_attribute("type") = type.c_str();
            // Counts each flag between the bars. "NIGHT|RAIN" gives a = 0, b = 5, then a = 6, b =
            // 10, and a = 11 ends the loop; empty parts are passed over.
            for (size_t a = 0, b; a <= type.size(); a = b + 1) {
                b = type.find('|', a);
                if (b == std::string::npos) b = type.size();
                if (b > a) ++flags[type.substr(a, b - a)];
            }
            // Three thumbnails serve the whole pack: tracks 0, 3, 6 and 9 share the first. A
            // pack's thumbnails key replaces its own id as the prefix.
            t.append_attribute("selectorTexture") = (thumbs + "_" + std::to_string(index % 3)).c_str();
            if (track.contains("sound")) {
                t.append_attribute("sound") = ("ambience/" + str(track, "sound") + ".ogg").c_str();
                ambience = true;
            }
            t.append_attribute("background") = ("backs/flat" + std::to_string(packId) + ".png").c_str();
            // The fallback of 0 lies outside the allowed range, so a track that leaves out its
            // laps is reported.
            const int laps = num(track, "laps", 0);
            if (laps < 2 || laps > 5) fail(name + ": laps must be 2 to 5");
            t.append_attribute("laps") = laps;
            ++index;
        }
        // Faulty tracks are counted as well, so this tests how many are described, not how many
        // were built. A pack with no tracks is exempt.
        if (index > 0 && index != 11)
            fail("pack " + std::to_string(packId) + " has " + std::to_string(index) + " tracks, not 11");
        if (index > 0 && !ambience)
            fail("pack " + std::to_string(packId) + " has no track with an ambience sound");
    }
    if (sequences.size() < 33)
        fail("only " + std::to_string(sequences.size()) + " distinct piece sequences, 33 wanted");
    // Only tracks whose words resolved add to usedIds, so one broken shape can also bring up
    // failures here.
    for (const auto& id : LayoutChecker::editorIds())
        if (!usedIds.count(id)) fail("no track uses the editor id " + id);
    for (const char* flag : {"CLOUDS", "NIGHT", "RAIN", "SHADOW"})
        if (flags[flag] < 6) fail(std::string("only ") + std::to_string(flags[flag]) + " tracks are " + flag);

    std::ostringstream xml;
    doc.save(xml, "  ", pugi::format_indent, pugi::encoding_utf8);
    FILES["data.xml"] = xml.str();
    return ERRORS.empty();
}

bool ContentGenerator::generateFrom(const std::filesystem::path& CONTENT,
                                    std::map<std::string, std::string>& FILES,
                                    std::vector<std::string>& ERRORS) {
    // Returns false after recording the reason. Parsing runs with exceptions off, so bad JSON
    // comes back as a discarded value instead of a throw.
    auto read = [&](const char* NAME, nlohmann::json& OUT) {
        std::ifstream in(CONTENT / NAME, std::ios::binary);
        if (!in) return ERRORS.push_back(std::string("cannot read ") + (CONTENT / NAME).string()), false;
        OUT = nlohmann::json::parse(in, nullptr, false);
        if (OUT.is_discarded()) return ERRORS.push_back((CONTENT / NAME).string() + " is not JSON"), false;
        return true;
    };
    nlohmann::json tracks, library;
    // The second file is not read once the first has failed. FILES is then left as it was, because
    // only generate clears it.
    if (!read("tracks.json", tracks) || !read("library.json", library)) return false;
    return generate(tracks, library, FILES, ERRORS);
}
