/*
 * Checks how the car table is parsed and how a load replaces the shared records. Parsing goes by
 * position: each column after the first is a car, each line starting with # is the next value row,
 * and a missing or bad cell keeps that field's default and counts as a problem. Loading runs over
 * the platform's event turns and ends with the callback followed by the update signal, whether or
 * not the file could be read.
 */
#include "logic/GameData.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "support/AsyncFixture.h"
#include "support/RaceFixture.h"

#include <gtest/gtest.h>

namespace {
struct Expected {
    int car;
    double densityHead, dampingTailUp, powerLow, powerHigh, highPowerSpeed, angleOff, boostBoost;
};
} // namespace

TEST(GameData, ShippedTableHoldsEveryCarWithItsValues) {
    std::vector<SimCarData> records;
    // Starts at -1 so that a 0 can only have been written by parse.
    int problems = -1;
    ASSERT_TRUE(GameData::parse(readText(SKIDLOOP_SOURCE_DIR "/content/carData.csv"), records, &problems));
    EXPECT_EQ(problems, 0);
    // The rows below use the car number as an index, so a short table has to stop the test here.
    ASSERT_EQ(records.size(), 25u);
    const Expected rows[] = {
        {0, 1.2, 6, 60, 110, 20, 0.63, 20},   {2, 1.2, 6.2, 140, 140, 25, 0.68, 100},
        {9, 0.8, 8, 250, 260, 42, 1, 150},    {13, 1.2, 6.6, 120, 150, 20, 1.1, 250},
        {19, 1.1, 6.5, 60, 100, 10, 0.9, 30}, {20, 1.15, 8, 130, 145, 25, 1, 100},
        {24, 1, 6, 150, 220, 36, 1, 50},
    };
    for (const Expected& e : rows) {
        const SimCarData& r = records[e.car];
        SCOPED_TRACE("car " + std::to_string(e.car));
        // Exact comparison works because the table's decimals and these literals round to the same
        // doubles.
        EXPECT_EQ(r.densityHead, e.densityHead);
        EXPECT_EQ(r.dampingTailUp, e.dampingTailUp);
        EXPECT_EQ(r.powerLow, e.powerLow);
        EXPECT_EQ(r.powerHigh, e.powerHigh);
        EXPECT_EQ(r.highPowerSpeed, e.highPowerSpeed);
        EXPECT_EQ(r.angleOff, e.angleOff);
        EXPECT_EQ(r.boostBoost, e.boostBoost);
    }
    // Row 20's car has its own tail and head damping too.
    EXPECT_EQ(records[20].densityTail, 1.1);
    EXPECT_EQ(records[20].dampingHead, 0.5);
    EXPECT_EQ(records[20].dampingTail, 4);
}

TEST(GameData, ReadsTablesTolerantlyAndFallsBackCellByCell) {
    // 15 value rows are enough to reach the boost row; rows 15 to 19 keep their defaults (logged).
    const std::string rows =
        "#a,1,2\n#b,1,2\n#c,1,2\n#d,1,2\n#e,1,2\n#f,10,20\n#g,1,2\n#h,1,2\n#grip,0.5,0.7\n"
        "#j,0,0\n#k,0,0\n#l,0,0\n#m,0,0\n#n,0,0\n#boost,5,6\n";
    struct Case {
        const char* name;
        std::string text;
        int problems;
        double powerLow1, angleOff1;
    };
    // The five missing rows alone make 5 problems, and one bad cell makes it 6. The sixth row is
    // powerLow and the ninth angleOff, whatever their labels say. Blank lines and the note line
    // don't use up a row; if they did, every later value would land in the wrong field.
    const Case cases[] = {
        {"plain", "car,x,y\n" + rows, 5, 20, 0.7},
        {"blanks and tabs", "car,x,y\n#a, 1 ,\t2\n" + rows.substr(rows.find('\n') + 1), 5, 20, 0.7},
        {"CRLF and lines without #",
         "car,x,y\r\n" + std::string("#a,1,2\r\n\r\nnote,9,9\r\n") + rows.substr(rows.find('\n') + 1), 5, 20,
         0.7},
        {"a missing column",
         "car,x,y\n" + std::string("#a,1,2\n#b,1,2\n#c,1,2\n#d,1,2\n#e,1,2\n#f,10,20\n"
                                   "#g,1,2\n#h,1,2\n#grip,0.5\n#j,0,0\n#k,0,0\n#l,0,0\n#m,0,0\n"
                                   "#n,0,0\n#boost,5,6\n"),
         6, 20, SimCarData{}.angleOff},
        {"a speed of 0, which the drive is divided by",
         "car,x,y\n" + std::string("#a,1,2\n#b,1,2\n#c,1,2\n#d,1,2\n#e,1,2\n#f,10,20\n#g,1,2\n#h,1,0\n"
                                   "#grip,0.5,0.7\n#j,0,0\n#k,0,0\n#l,0,0\n#m,0,0\n#n,0,0\n#boost,5,6\n"),
         6, 20, 0.7},
        {"a non-number",
         "car,x,y\n" + std::string("#a,1,2\n#b,1,2\n#c,1,2\n#d,1,2\n#e,1,2\n#f,10,2O\n#g,1,2\n"
                                   "#h,1,2\n#grip,0.5,0.7\n#j,0,0\n#k,0,0\n#l,0,0\n#m,0,0\n"
                                   "#n,0,0\n#boost,5,6\n"),
         6, SimCarData{}.powerLow, 0.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SimCarData> records;
        int problems = -1;
        ASSERT_TRUE(GameData::parse(c.text, records, &problems));
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(problems, c.problems);
        EXPECT_EQ(records[0].powerLow, 10);
        EXPECT_EQ(records[1].powerLow, c.powerLow1);
        // The bad cells are all in the second car's column, so the first car must keep its values.
        EXPECT_EQ(records[0].angleOff, 0.5);
        EXPECT_EQ(records[1].angleOff, c.angleOff1);
        EXPECT_EQ(records[1].boostBoost, 6);
        // This row isn't in the text at all, so the default remains.
        EXPECT_EQ(records[1].espRestitution, SimCarData{}.espRestitution);
    }
    std::vector<SimCarData> records;
    // Without a single value row parse fails and leaves the records empty, with or without a
    // header line.
    EXPECT_FALSE(GameData::parse("car,x,y\nno rows at all\n", records));
    EXPECT_FALSE(GameData::parse("", records));
    EXPECT_TRUE(records.empty());
}

class GameDataLoad : public AsyncFixture {
protected:
    void SetUp() override {
        AsyncFixture::SetUp();
        // The records are static, so they are cleared before the test as well as after it.
        GameData::reset();
        platform::Folders folders;
        folders.application = dir;
        // Every folder points at the test's own directory, so relative names such as carData.csv
        // resolve to files written there.
        folders.storage = folders.cache = folders.desktop = dir;
        platformObject =
            std::make_unique<platform::Platform>(std::make_unique<platform::FakeRuntime>(), folders);
    }
    void TearDown() override {
        GameData::reset();
        platformObject.reset();
        AsyncFixture::TearDown();
    }
    std::unique_ptr<platform::Platform> platformObject;
};

TEST_F(GameDataLoad, CallsBackThenSignalsOnALaterTurnAndKeepsRecordsOnAFailedLoad) {
    writeFile(dir / "carData.csv", readFile(SKIDLOOP_SOURCE_DIR "/content/carData.csv"));
    std::vector<std::string> order;
    // This slot stays connected for the whole test, so every load below adds two entries to order,
    // the callback's and this one.
    GameData::signalUpdate.add([&] { order.push_back("update " + std::to_string(GameData::numCars())); });
    GameData::loadData("carData.csv", [&] { order.push_back("callback"); });
    // Nothing may run inside loadData itself; the entries come only once the event loop is pumped.
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"callback", "update 25"}));
    EXPECT_EQ(GameData::getData(14).powerLow, 45);

    // A file that is not there, or a name outside the folder: logged, the records stay, and the start-up
    // still goes on.
    for (const char* url : {"missing.csv", "../carData.csv"}) {
        order.clear();
        GameData::loadData(url, [&] { order.push_back("callback"); });
        ASSERT_TRUE(pumpUntil([&] { return order.size() == 2; })) << url;
        EXPECT_TRUE(logged("could not load \"" + std::string(url))) << url;
        EXPECT_EQ(GameData::numCars(), 25);
    }

    // A shorter table replaces the records of its own cars only.
    writeFile(dir / "two.csv", "car,a,b\n#density front,2,3\n");
    order.clear();
    GameData::loadData("two.csv", [&] { order.push_back("callback"); });
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 2; }));
    // The short table has two columns, so cars 0 and 1 are replaced and the other 23 stay.
    EXPECT_EQ(GameData::numCars(), 25);
    EXPECT_EQ(GameData::getData(1).densityHead, 3);
    // A record is replaced whole, not merged: the new table has no powerLow row, so car 1 drops
    // back to the default instead of keeping the value loaded earlier.
    EXPECT_EQ(GameData::getData(1).powerLow, SimCarData{}.powerLow);
    EXPECT_EQ(GameData::getData(14).powerLow, 45);

    // A car beyond the table drives with the defaults.
    EXPECT_EQ(GameData::getData(99).powerLow, SimCarData{}.powerLow);
    EXPECT_TRUE(logged("no car 99"));
}
