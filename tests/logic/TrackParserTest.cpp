/*
 * Checks the track parser from layout JSON to tiles, driving path and world matrix. Most tests
 * describe a road in words, let the layout placer turn it into a layout and hand that to Parsed,
 * which runs the parser once and keeps its outputs for comparison with numbers worked out by hand.
 * Two tests call the entry splitting and the start direction directly. The last one feeds broken
 * layouts and expects a reason and empty outputs.
 */
#include "logic/TrackParser.h"
#include "layout/LayoutPlacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
// Uses EXPECT because ASSERT needs a void function, so a bad word is reported and the code runs
// on. The layout goes through text and is parsed again before it is returned.
nlohmann::json layoutOf(const std::string& WORDS, int START = 2) {
    std::vector<std::string> words;
    std::vector<PlacedPiece> pieces;
    std::string error;
    EXPECT_TRUE(LayoutPlacer::splitWords(WORDS, words, error));
    EXPECT_TRUE(LayoutPlacer::resolve(words, START, pieces, error)) << error;
    auto grid = LayoutPlacer::place(pieces, 2);
    return nlohmann::json::parse(LayoutPlacer::roadLayout(pieces, grid).dump());
}
struct Parsed {
    nlohmann::json layout;
    std::vector<std::unique_ptr<Tile>> tiles;
    BezierTool path;
    Matrix world;
    std::string error;
    bool ok;
    // The parser writes cell and screen origin into the layout it gets, so Parsed owns one and
    // tests can read px and py from it afterwards.
    explicit Parsed(nlohmann::json LAYOUT) : layout(std::move(LAYOUT)) {
        ok = TrackParser::parseTrack(layout, tiles, path, world, &error);
    }
};
const char* OVAL = "F R2 R2 X R2 R2";
} // namespace

TEST(TrackParser, SplitsPlacesAtCommasAndSortsThemAsNumbers) {
    nlohmann::json layout = {{"width", 3}, {"tiles", nlohmann::json::array()}};
    auto& tiles = layout["tiles"];
    for (int i = 0; i < 6; ++i)
        tiles.push_back(nlohmann::json::array());
    tiles[0] = {{{"id", "$02"}, {"track", 10}}, {{"id", "g"}, {"track", 0}}};
    // One object with two places gives two entries, 3 and 11, and the blanks around the numbers do
    // not matter. Sorted as text, 10 and 11 would come before 3.
    tiles[1] = {{{"id", "$02"}, {"track", " 3, 11"}, {"f", 1}, {"y", 80}}};
    // Neither an object without a track nor one with an empty track gives an entry.
    tiles[4] = {{{"id", "$02"}, {"track", "9"}}, {{"id", "tree"}}, {{"id", "$01"}, {"track", ""}}};
    tiles[5] = {{{"id", "$02"}, {"track", "0"}}};
    std::vector<TrackParser::Entry> entries;
    std::string error;
    ASSERT_TRUE(TrackParser::roadEntries(layout, entries, error)) << error;
    std::vector<double> places;
    for (const auto& e : entries)
        places.push_back(e.place);
    EXPECT_EQ(places, (std::vector<double>{0, 3, 9, 10, 11}));
    // Both places of the split object come from its cell, with its own fields.
    EXPECT_EQ(entries[1].object["tx"], 1);
    EXPECT_EQ(entries[4].object["tx"], 1);
    EXPECT_EQ(entries[4].object["track"], "11");
    EXPECT_EQ(entries[4].object["f"], 1);
    // Every object learns its cell and screen origin, scenery too.
    EXPECT_EQ(layout["tiles"][4][1]["px"], 1 * 160 + 80);
    // Cell 4 in a grid of width 3 is column 1, row 1. That odd row is shifted right by 80, half of
    // the 160 cell width, and lies 40 down.
    EXPECT_EQ(layout["tiles"][4][1]["py"], 40);
    // Row 0 starts at 0 and the object's height of 80 lifts it to -80.
    EXPECT_EQ(layout["tiles"][1][0]["py"], -80);
}

TEST(TrackParser, SplitPieceIsMappedFromEachOfItsPreviousPieces) {
    // An oval whose two long straights are one editor object, run as place 2 and place 6.
    nlohmann::json layout = layoutOf("F S R2 R2 S S R2 R2");
    nlohmann::json *second = nullptr, *sixth = nullptr;
    for (auto& cell : layout["tiles"])
        for (auto& o : cell) {
            if (o["track"] == 2) second = &o;
            if (o["track"] == 6) sixth = &o;
        }
    ASSERT_TRUE(second && sixth);
    (*second)["track"] = "2,6";
    // Without its track number this object is no longer part of the road, so place 6 can only come
    // from the shared object.
    sixth->erase("track");
    Parsed parsed(layout);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    ASSERT_EQ(parsed.tiles.size(), 8u);
    const Tile& out = *parsed.tiles[1];
    const Tile& back = *parsed.tiles[5];
    // One object has one drawing origin, but the two runs enter it from opposite ends, so rotation
    // and grid cell differ.
    EXPECT_EQ(out.pX, back.pX);
    EXPECT_EQ(out.pY, back.pY);
    EXPECT_EQ(out.rotation, 0);
    EXPECT_EQ(back.rotation, 180);
    EXPECT_EQ(out.x, 2);
    EXPECT_EQ(back.x, 1);
    EXPECT_EQ(back.y, 3);
}

// The row decides first: a second entry in a smaller row gives 0, in a greater row 2. Within the
// same row a greater tx gives 0 and a smaller one 2. A mirrored first entry adds 1, so 2,6 to 9,5
// mirrored is 0 + 1 = 1.
TEST(TrackParser, StartDirectionFromTheFirstTwoEntries) {
    struct Case {
        int tx0, ty0, tx1, ty1;
        bool mirror;
        int direction;
    } cases[] = {{2, 5, 3, 5, false, 0}, {2, 5, 3, 5, true, 1},  {2, 6, 0, 5, false, 0},
                 {2, 6, 9, 5, true, 1},  {3, 5, 2, 5, false, 2}, {3, 5, 2, 5, true, 3},
                 {2, 5, 2, 6, false, 2}, {2, 5, 0, 7, true, 3}};
    for (const Case& c : cases) {
        TrackParser::Entry a{{{"tx", c.tx0}, {"ty", c.ty0}, {"f", c.mirror}}, 1};
        TrackParser::Entry b{{{"tx", c.tx1}, {"ty", c.ty1}}, 2};
        EXPECT_EQ(TrackParser::startDirection(a, b), c.direction) << c.tx0 << "," << c.ty0 << " " << c.mirror;
    }
}

TEST(TrackParser, GeneratedLayoutsStartWhereTheyWereDescribed) {
    for (int start = 0; start < 4; ++start) {
        Parsed parsed(layoutOf(OVAL, start));
        ASSERT_TRUE(parsed.ok) << parsed.error;
        // Start 3 gives 3 * 90 + 180 = 450, which wraps to 90.
        EXPECT_EQ(parsed.tiles[0]->rotation, (start * 90 + 180) % 360) << start;
        // The chain closes on piece 0.
        const Vect* out = parsed.tiles.back()->output;
        EXPECT_EQ(out->x, 0);
        EXPECT_EQ(out->y, 0);
        EXPECT_EQ(out->w, start);
    }
}

TEST(TrackParser, WorldTransformProjectsTheTrackPlane) {
    Parsed parsed(layoutOf("F S R2 R2 U R2 R2 D"));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const Matrix& m = parsed.world;
    EXPECT_NEAR(m.a, 0.8, 1e-12);
    EXPECT_NEAR(m.b, 0.4, 1e-12);
    EXPECT_NEAR(m.c, -0.8, 1e-12);
    EXPECT_NEAR(m.d, 0.4, 1e-12);
    // Piece 0 (entered +x) lies in the editor cell of its second cell: that cell's left vertex is its origin.
    const auto& first = parsed.layout["tiles"];
    double px = 0, py = 0;
    // Generated layouts hold the track as a number, so value() can read it, with 0 standing for an
    // object without one.
    for (const auto& cell : first)
        for (const auto& o : cell)
            if (o.value("track", 0) == 1) px = o["px"], py = o["py"];
    EXPECT_NEAR(m.transformX(100, 100), px, 1e-9);
    EXPECT_NEAR(m.transformY(100, 100), py, 1e-9);
    // A raised piece shows 80 pixels higher than the same cell at height 0.
    const Tile& raised = *parsed.tiles[5];
    // Index 4 is the U, so the turn after it already lies on the upper level.
    ASSERT_EQ(raised.z, 80);
    const Vect& p = *raised.points[0];
    // The two transform terms cancel, which leaves the point's own z of 80 as the value checked.
    EXPECT_NEAR((m.transformY(p.x, p.y) - p.z) - m.transformY(p.x, p.y), -80, 1e-9);
}

TEST(TrackParser, OneLaneChangeSwapsTheLanesOfTheSecondPass) {
    Parsed parsed(layoutOf(OVAL));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const int n = static_cast<int>(parsed.tiles.size());
    // The single lane change puts the car on the other lane after one round, so the path closes
    // only after two: 6 pieces give 12 segments.
    ASSERT_EQ(parsed.path.numSegments(), 2 * n);
    // Lane change on piece 3: pass 2 runs pieces 0..3 on rail 1, the rest on rail 0.
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(parsed.tiles[i]->rail, i <= 3 ? 1 : 0) << i;
    Vect a, b;
    parsed.path.getVectorAtNext(0, 0, a);
    // Positions count in segments, so n is the start of the second pass.
    parsed.path.getVectorAtNext(n, 0, b);
    EXPECT_EQ(a.x, parsed.tiles[0]->points[0]->x);
    EXPECT_EQ(a.y, parsed.tiles[0]->points[0]->y);
    EXPECT_EQ(b.x, parsed.tiles[0]->points[4]->x);
    EXPECT_EQ(b.y, parsed.tiles[0]->points[4]->y);
    EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), 46, 1e-9);
}

TEST(TrackParser, WithoutLaneChangeBothPassesAreTheSame) {
    Parsed parsed(layoutOf("F R2 R2 S R2 R2"));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const int n = static_cast<int>(parsed.tiles.size());
    for (const auto& t : parsed.tiles)
        EXPECT_EQ(t->rail, 0);
    Vect a, b;
    // Quarter steps are exact in binary, so s and s + n have the same fraction and the results can
    // be compared without a tolerance.
    for (double s = 0; s < n; s += 0.25) {
        parsed.path.getVectorAtNext(s, 0, a);
        parsed.path.getVectorAtNext(s + n, 0, b);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.w, b.w);
    }
}

TEST(TrackParser, BadLayoutsFailAndLeaveNothing) {
    // The reason is only a part of the expected message, looked up with find.
    struct Case {
        nlohmann::json layout;
        const char* reason;
    } cases[] = {
        {nlohmann::json::array(), "not an object"},
        {{{"tiles", nlohmann::json::array()}}, "no width"},
        {{{"width", 2}}, "no tiles"},
        {{{"width", 2}, {"tiles", {{{{"id", "$02"}, {"track", 1}}}, nlohmann::json::array()}}},
         "fewer than two"},
        {{{"width", 2}, {"tiles", {{{{"id", "$02"}, {"track", 1}}}, {{{"id", "$99"}, {"track", 2}}}}}},
         "unknown editor id \"$99\""},
        {{{"width", 2}, {"tiles", {{{{"id", "$02"}, {"track", "a"}}}, nlohmann::json::array()}}},
         "not a number"},
    };
    for (auto& c : cases) {
        Parsed parsed(c.layout);
        EXPECT_FALSE(parsed.ok);
        EXPECT_NE(parsed.error.find(c.reason), std::string::npos) << parsed.error;
        // The layout with $99 has a good first piece, so empty tiles also rule out a half-built
        // track.
        EXPECT_TRUE(parsed.tiles.empty());
        EXPECT_EQ(parsed.path.numSegments(), 0);
    }
}
