/*
 * Checks how a track piece takes its place from the one before it. A helper sets the output of a
 * seed piece to a cell, a height and a direction, and maps an editor id onto it. The tests then
 * read the type, the output for the next piece, and the eight points, of which 0 to 3 belong to
 * the first rail and 4 to 7 to the second. Vectors come from a shared pool, which one test empties
 * to count what comes back.
 */
#include "logic/Tile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// A piece mapped from an editor id, entered in DIRECTION at cell (X, Y), height Z.
struct Mapped {
    // The seed plays the preceding piece; only its output is set, since that is where the mapped
    // piece begins.
    Tile seed, tile;
    Mapped(const std::string& ID, int DIRECTION, int X = 0, int Y = 0, double Z = 0) {
        seed.output->set(X, Y, Z, DIRECTION);
        tile.mapFromEditor(nlohmann::json{{"id", ID}}, seed);
    }
};
// Tells how a piece ends, which isSingle does not: jo2 is not marked single but ends in one lane,
// while $09 is marked single and still leads into a normal straight.
bool endsSingle(const std::string& TYPE) {
    return TYPE == "ss1" || TYPE == "ss2" || TYPE == "cl2s" || TYPE == "cr2s" || TYPE == "jo2";
}
const std::vector<std::string> EDITOR_IDS = {"$01", "$02", "$03", "$04", "$05", "$06", "$07", "$08", "$09",
                                             "$10", "$11", "$12", "$13", "$14", "$15", "$16", "$17", "$18",
                                             "$21", "$22", "$23", "$24", "$25", "$26", "$27"};
} // namespace

// Every editor id from every direction: the next piece (a straight of the lane kind the piece ends in)
// begins exactly where both rails end, in the cell, height and direction of the output.
TEST(Tile, EveryPieceMeetsItsSuccessorOnBothRails) {
    for (const std::string& id : EDITOR_IDS)
        for (int w = 0; w < 4; ++w) {
            // A negative cell and a height other than 0 are used so that a lost sign or a
            // forgotten height would show up.
            Mapped m(id, w, 3, -2, 80);
            ASSERT_TRUE(m.tile.valid()) << id;
            Tile next(nlohmann::json{{"id", endsSingle(m.tile.id) ? "$21" : "$01"}}, m.tile);
            EXPECT_EQ(next.x, m.tile.output->x);
            EXPECT_EQ(next.z, m.tile.z);
            for (int r = 0; r < 2; ++r) {
                // The last of a rail's four points must equal the first one of the same rail in
                // the next piece. The comparison is exact, so rounding may not open even the
                // smallest gap.
                const Vect* end = m.tile.points[r * 4 + 3];
                const Vect* start = next.points[r * 4];
                EXPECT_EQ(end->x, start->x) << id << " dir " << w << " rail " << r;
                EXPECT_EQ(end->y, start->y) << id << " dir " << w << " rail " << r;
                EXPECT_EQ(end->z, start->z) << id << " dir " << w << " rail " << r;
            }
        }
}

TEST(Tile, PieceTypesByEditorIdAndEntryDirection) {
    struct Case {
        const char* id;
        int direction;
        const char* type;
        bool single, change;
    } cases[] = {
        {"$10", 2, "s1", false, false},  {"$06", 0, "s2", false, false},  {"$07", 1, "s2", false, false},
        {"$09", 3, "s2", true, true},    {"$21", 2, "ss1", true, false},  {"$22", 0, "ss2", true, false},
        {"$04", 0, "cl2", false, false}, {"$04", 1, "cr2", false, false}, {"$03", 1, "cl2", false, false},
        {"$03", 3, "cl2", false, false}, {"$03", 0, "cr2", false, false}, {"$05", 2, "cl2", false, false},
        {"$05", 3, "cr2", false, false}, {"$13", 3, "cl3", false, false}, {"$12", 0, "cl3", false, false},
        {"$11", 2, "cl3", false, false}, {"$11", 0, "cr3", false, false}, {"$16", 1, "cl4", false, false},
        {"$15", 0, "cl4", false, false}, {"$14", 2, "cl4", false, false}, {"$14", 1, "cr4", false, false},
        {"$23", 1, "cl2s", true, false}, {"$25", 0, "cl2s", true, false}, {"$24", 2, "cl2s", true, false},
        {"$24", 3, "cr2s", true, false}, {"$26", 0, "jo2", false, false}, {"$26", 2, "sp2", false, false},
        {"$27", 3, "jo2", false, false}, {"$27", 1, "sp2", false, false},
    };
    // Direction decides the type as well as the id: $04 turns left from direction 0 and right from
    // 1, and $26 is jo2 from 0 but sp2 from 2.
    for (const Case& c : cases) {
        Mapped m(c.id, c.direction);
        EXPECT_EQ(m.tile.id, c.type) << c.id << " dir " << c.direction;
        EXPECT_EQ(m.tile.isSingle, c.single) << c.id;
        EXPECT_EQ(m.tile.changeRail, c.change) << c.id;
        EXPECT_EQ(m.tile.dataId, c.id);
        // Directions 0, 1, 2 and 3 give 180, 270, 0 and 90 degrees.
        EXPECT_EQ(m.tile.rotation, (c.direction * 90 + 180) % 360);
    }
    Mapped unknown("$19", 2);
    EXPECT_FALSE(unknown.tile.valid());
}

TEST(Tile, RampsRiseOrFallByEntryDirection) {
    struct Case {
        const char* id;
        int direction;
        double dz;
    } cases[] = {{"$17", 2, 80},  {"$17", 3, 80},  {"$17", 0, -80}, {"$17", 1, -80},
                 {"$18", 2, -80}, {"$18", 3, -80}, {"$18", 0, 80},  {"$18", 1, 80}};
    for (const Case& c : cases) {
        Mapped m(c.id, c.direction, 0, 0, 80);
        EXPECT_EQ(m.tile.id, "r4");
        // The piece's own z is the height at its exit. Entered at 80, a rising ramp ends at 160
        // and a falling one at 0.
        EXPECT_EQ(m.tile.z, 80 + c.dz) << c.id << " dir " << c.direction;
        EXPECT_EQ(m.tile.output->z, 80 + c.dz);
        for (int r = 0; r < 2; ++r) {
            // The first two points keep the entry height and the last two have the exit height, so
            // the whole change lies between the second and the third.
            EXPECT_EQ(m.tile.points[r * 4 + 0]->z, 80);
            EXPECT_EQ(m.tile.points[r * 4 + 1]->z, 80);
            EXPECT_EQ(m.tile.points[r * 4 + 2]->z, 80 + c.dz);
            EXPECT_EQ(m.tile.points[r * 4 + 3]->z, 80 + c.dz);
        }
    }
}

TEST(Tile, RightCurveOutputAndRailEnds) {
    Mapped m("$03", 2, 4, 7);
    ASSERT_EQ(m.tile.id, "cr2");
    EXPECT_EQ(m.tile.output->x, 5);
    EXPECT_EQ(m.tile.output->y, 9);
    EXPECT_EQ(m.tile.output->w, 3);
    // A cell is 100 units wide and the rails run 27 and 73 units across it. Cell (4, 7) therefore
    // starts at x 400 with the rails at y 727 and 773.
    EXPECT_EQ(m.tile.points[0]->x, 400);
    EXPECT_EQ(m.tile.points[0]->y, 727);
    EXPECT_EQ(m.tile.points[4]->y, 773);
    // The exit is the edge of the output cell (5, 9), at y 900, with the rails at 500 + 73 and 500
    // + 27.
    EXPECT_EQ(m.tile.points[3]->x, 573);
    EXPECT_EQ(m.tile.points[3]->y, 900);
    EXPECT_EQ(m.tile.points[7]->x, 527);
    EXPECT_EQ(m.tile.points[7]->y, 900);
    // Entered in direction 0 the rails start on the far edge, lanes swapped.
    Mapped back("$02", 0, 4, 7);
    EXPECT_EQ(back.tile.points[0]->x, 500);
    EXPECT_EQ(back.tile.points[0]->y, 773);
    EXPECT_EQ(back.tile.points[4]->y, 727);
    // In direction 0 the track runs towards smaller x, and this piece is two cells long, so the
    // output is 4 - 2.
    EXPECT_EQ(back.tile.output->x, 2);
    EXPECT_EQ(back.tile.toString(), "[Tile id:s2, x:4, y:7, ox:0, oy:0, rotation:180]");
}

TEST(Tile, DestroyGivesEveryVectorBack) {
    // The pool is shared with the other tests, so it is emptied first. The inner block then
    // destroys both pieces before the count is taken.
    Vect::resetPool();
    { Mapped m("$02", 2); }
    EXPECT_EQ(Vect::poolSize(), 18); // two pieces of an output and eight points each
}

// The object's offsets are whole-number fields: cut toward zero and wrapped at 32 bits, never a cast that
// is undefined out of range.
TEST(Tile, OffsetsAreCutAndWrappedAt32Bits) {
    // 4294967297 is 2^32 + 1 and wraps to 1, while 2147483648 is 2^31, one more than an int holds,
    // and wraps to the smallest int. That value is written as a subtraction because its digits
    // alone do not fit an int.
    const struct {
        double x, y;
        int offX, offY;
    } cases[] = {
        {-2.7, 12.9, -2, 12},
        {4294967297.0, -4294967297.0, 1, -1},
        {2147483648.0, -2147483648.0, -2147483647 - 1, -2147483647 - 1},
        {1e300, -1e300, 0, 0}, // a multiple of 2^32
    };
    for (const auto& c : cases) {
        Tile seed, tile;
        seed.output->set(0, 0, 0, 2);
        tile.mapFromEditor(nlohmann::json{{"id", "$02"}, {"x", c.x}, {"y", c.y}}, seed);
        EXPECT_EQ(tile.offX, c.offX) << c.x;
        EXPECT_EQ(tile.offY, c.offY) << c.y;
    }
}
