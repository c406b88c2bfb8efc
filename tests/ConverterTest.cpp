/*
 * Drives the converter from its inputs (times sheet, XML export, race layouts, driver data) to the
 * SQLite file it writes, and checks its parsing rules directly. Plain tests feed the static rule
 * functions with tables of cases. Fixture tests copy the sample inputs to a scratch folder, point
 * the converter's static settings there, pump the main thread queue until the run finishes or
 * stops, then read back the log and the database. The last test skips the converter and reads the
 * database made by the build. As the settings are static, they must be set before a run and reset
 * after the test.
 */
#include "Converter.h"

#include "ContentFolder.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/Png.h"
#include "support/AsyncFixture.h"
#include "utils/UtilsString.h"

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The sample inputs stay untouched: tests change only the copies that SetUp or the failure loop
// makes of them.
const std::filesystem::path FIXTURE = std::filesystem::path(SKIDLOOP_FIXTURES) / "converter";

// Every row of a statement, each cell as text ("NULL" for none), cells joined with "|".
std::vector<std::string> rows(const std::filesystem::path& FILE, const std::string& SQL) {
    // Starts as null because closing a null handle does nothing, and a failed open may still hand
    // back a handle that has to be closed. That is why the close at the end sits outside the
    // branch.
    sqlite3* db = nullptr;
    std::vector<std::string> out;
    // Read-only without the create flag, so asking about a file that does not exist makes no empty
    // database. The caller then gets no rows at all, which looks the same as a query without
    // results.
    if (sqlite3_open_v2(FILE.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, SQL.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                std::string row;
                for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                    // A null pointer means SQL NULL, while empty text is a valid pointer to "". So
                    // a row such as "SKID||NULL" holds an empty cell followed by a NULL one. The
                    // text is copied at once, since the next step may free it.
                    const auto* text = sqlite3_column_text(stmt, i);
                    row +=
                        (i ? "|" : "") + (text ? std::string(reinterpret_cast<const char*>(text)) : "NULL");
                }
                out.push_back(row);
            }
        } else {
            // An SQL error comes back as a row, so a comparison with expected rows fails and
            // prints SQLite's message.
            out.push_back(std::string("error: ") + sqlite3_errmsg(db));
        }
        // Finalizing comes before closing, as sqlite3_close refuses a connection with open
        // statements. After a failed prepare the statement is null and this does nothing.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

// Cuts at every separator and keeps empty parts, except an empty last one: "a\n\nb\n" gives "a",
// "" and "b". A row "0|1|" therefore gives two cells, not three.
std::vector<std::string> split(const std::string& TEXT, char SEPARATOR = '\n') {
    std::vector<std::string> out;
    std::string part;
    for (char c : TEXT) {
        if (c == SEPARATOR) {
            out.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) out.push_back(part);
    return out;
}

// Gives every test its own copy of the inputs and a save dialog that answers by itself. A test
// changes the copied files, the settings or the dialog's answer first, then calls convert().
class ConverterTest : public AsyncFixture {
protected:
    void SetUp() override {
        AsyncFixture::SetUp();
        data = dir / "data";
        std::filesystem::copy(FIXTURE, data, std::filesystem::copy_options::recursive);
        // Only the path is set here. The folder "out" is not created, so a cancelled run can be
        // checked for leaving no folder behind.
        out = dir / "out" / "database.db";
        Converter::DATA_FOLDER = data.string();
        Converter::TIMES_SOURCE = (data / "times.csv").string();
        // Stands in for the save dialog: it keeps the title and the proposed path for the test to
        // compare, and opens no window.
        Converter::SAVE_DIALOG = [this](const std::string& TITLE, const std::filesystem::path& PROPOSED,
                                        Converter::Chosen CHOSEN) {
            dialog = TITLE + " " + PROPOSED.string();
            // The answer is posted, not given inside the call, so it arrives only while the queue
            // is pumped. The choice is read at that moment; an empty one means the dialog was
            // cancelled.
            platform::MainThreadQueue::instance().post([this, CHOSEN] { CHOSEN(choice); });
        };
        choice = out;
    }
    void TearDown() override {
        // The dialog function holds a pointer to this fixture, so the settings are reset before
        // the fixture goes away and before another test reads them.
        Converter::resetSettings();
        AsyncFixture::TearDown();
    }

    // Runs the tool to its end, as the key would.
    std::unique_ptr<Converter> convert() {
        auto converter = std::make_unique<Converter>();
        converter->run();
        // Both end states stop the wait, so a failing run does not have to time out. The check is
        // an EXPECT because gtest's ASSERT macros need a function that returns void; callers test
        // which state was reached.
        EXPECT_TRUE(pumpUntil([&] {
            return converter->state() == Converter::State::FINISHED ||
                   converter->state() == Converter::State::STOPPED;
        }));
        return converter;
    }

    std::vector<std::string> query(const std::string& SQL) const { return rows(out, SQL); }

    // Replaces the first occurrence only. Text that is not found fails the test, otherwise a case
    // could run on unchanged input and prove nothing. The assertion leaves this method, not the
    // test that called it.
    void edit(const std::string& NAME, const std::string& FROM, const std::string& TO) {
        std::string text = readFile(data / NAME);
        const auto at = text.find(FROM);
        ASSERT_NE(at, std::string::npos) << FROM;
        writeFile(data / NAME, text.replace(at, FROM.size(), TO));
    }

    std::filesystem::path data, out;
    // Starts each test as the path in out; reset it to act as a user who cancels.
    std::optional<std::filesystem::path> choice;
    std::string dialog;
};

} // namespace

TEST(ConverterRules, CumulativeLapTargetsRoundHalvesUp) {
    struct Case {
        int laps, time;
        std::vector<std::int64_t> targets;
    };
    // Target i is time * i / laps, rounded to the nearest with halves up: 301 over 2 laps is
    // 150.5, so 151; 10 over 4 laps gives 2.5, 5, 7.5 and 10, so 3, 5, 8, 10. The last target
    // equals the whole time. In the last case 2000000000 * 5 does not fit in 32 bits, so the
    // product needs a wider type.
    const std::vector<Case> cases = {
        {3, 300, {100, 200, 300}},
        {3, 270, {90, 180, 270}},
        {3, 240, {80, 160, 240}},
        {2, 301, {151, 301}},
        {3, 100, {33, 67, 100}},
        {4, 10, {3, 5, 8, 10}},
        {1, 59999, {59999}},
        {5, 2000000000, {400000000, 800000000, 1200000000, 1600000000, 2000000000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Converter::lapTargets(c.laps, c.time), c.targets) << c.laps << " laps, " << c.time;
}

TEST(ConverterRules, SheetKeepsOnlyFiveWholeNumbersWithLaps) {
    struct Case {
        std::string line;
        bool kept;
    };
    // Spaces around a number are accepted; signs, fractions, exponents, empty fields and values
    // beyond int are not. The lap count must lie from 1 to 99, as the cases 0, 99 and 100 show.
    const std::vector<Case> cases = {
        {"12,3,300,270,240", true},
        {" 12 , 3 , 300 , 270 , 240 ", true},
        {"track,laps,t1,t2,t3", false},
        {"12,3,300,270", false},
        {"12,3,300,270,240,1", false},
        {",3,300,270,240", false},
        {"12,3,300,,240", false},
        {"12,0,300,270,240", false},
        {"12,3,300.5,270,240", false},
        {"12,3,-300,270,240", false},
        {"12,3,3e2,270,240", false},
        {"12,3,99999999999,270,240", false},
        {"12;3;300;270;240", false},
        {"# 12,3,300,270,240", false},
        {"12,99,300,270,240", true},
        {"12,100,300,270,240", false},
        {"12,2147483647,300,270,240", false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> logged;
        // A refused line must be logged exactly once and a kept one not at all. Checking the size
        // as well as track 12 catches a line that is stored under another id.
        const auto sheet = Converter::readSheet(c.line, [&](const std::string& L) { logged.push_back(L); });
        EXPECT_EQ(sheet.count(12), c.kept ? 1u : 0u) << c.line;
        EXPECT_EQ(sheet.size(), c.kept ? 1u : 0u) << c.line;
        EXPECT_EQ(logged.size(), c.kept ? 0u : 1u) << c.line;
    }

    // Every line-end form splits lines; a later line for a track replaces the earlier one.
    const auto sheet = Converter::readSheet("1,2,30,20,10\r\n2,3,60,50,40\n\r1,4,80,70,60\r3,2,9,8,7");
    // Four lines give three entries, since track 1 occurs twice and its later line with 4 laps
    // wins.
    ASSERT_EQ(sheet.size(), 3u);
    EXPECT_EQ(sheet.at(1).laps, 4);
    EXPECT_EQ(sheet.at(1).times, (std::array<int, 3>{80, 70, 60}));
    EXPECT_EQ(sheet.at(3).times, (std::array<int, 3>{9, 8, 7}));
}

TEST(ConverterRules, LibraryKeyedByIdWithRampCompanions) {
    auto layout = nlohmann::ordered_json::parse(
        R"({"width":2,"library":[{"id":"$17","x":80,"y":120,"animate":true},{"id":"$02","x":1.5,"y":2},)"
        R"({"id":"$18","x":70,"y":110}],"tiles":[[{"id":"$17","l":1}]]})");
    std::string error;
    // The array becomes an object keyed by id. "$17" and "$18" each gain a "_fix" companion right
    // behind them with only id, x and y, so "animate" is not carried over; "$02" gains none. The
    // ordered JSON type keeps the key order, which the text comparison depends on.
    auto keyed = Converter::rekeyLayout(layout, &error);
    ASSERT_TRUE(keyed) << error;
    EXPECT_EQ(keyed->dump(),
              R"({"width":2,"library":{"$17":{"id":"$17","x":80,"y":120,"animate":true},)"
              R"("$17_fix":{"id":"$17_fix","x":80,"y":120},"$02":{"id":"$02","x":1.5,"y":2},)"
              R"("$18":{"id":"$18","x":70,"y":110},"$18_fix":{"id":"$18_fix","x":70,"y":110}},)"
              R"("tiles":[[{"id":"$17","l":1}]]})");

    // Refused are a layout that is not an object, one without a library, one whose library is
    // already keyed, an entry without an id and an id that is not text. The third means that
    // converting a layout twice fails.
    for (const char* bad : {R"([1,2])", R"({"tiles":[]})", R"({"library":{"$02":{"id":"$02"}}})",
                            R"({"library":[{"x":1}]})", R"({"library":[{"id":17}]})"}) {
        // Cleared for each input, so a message left by the one before cannot satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(Converter::rekeyLayout(nlohmann::ordered_json::parse(bad), &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(ConverterRules, RaceFileNamesStayInTheRaceFolder) {
    for (const char* good : {"track0.json", "a b.json", "x.y.json", "$17.json"})
        EXPECT_TRUE(Converter::safeRaceFileName(good)) << good;
    // These are std::string because the last name has a zero byte inside, which a plain C string
    // would cut to "a". Two dots in a row are refused even within a name, as in "a..json", while
    // the single dots of "x.y.json" pass.
    for (const std::string& bad :
         std::vector<std::string>{"", "../track0.json", "..", "sub/track0.json", "/etc/passwd",
                                  "race\\track0.json", "a..json", std::string("a\0b", 3)})
        EXPECT_FALSE(Converter::safeRaceFileName(bad)) << bad;
}

// The fixture export, sheet and driver data give exactly these rows.
TEST_F(ConverterTest, WritesEveryTableFromTheInputs) {
    auto converter = convert();
    // Stops the test here with the log as its message, as the row checks below mean little without
    // a finished database.
    ASSERT_EQ(converter->state(), Converter::State::FINISHED) << converter->txt;
    EXPECT_TRUE(dialog.starts_with("Save database ") && dialog.ends_with("/database.db")) << dialog;

    std::vector<std::string> steps;
    // Warnings and remarks on sheet lines are left out so the order of the steps can be compared
    // exactly. The file plain.json is listed twice because loading is logged per track, and two
    // tracks share it.
    for (const auto& line : split(converter->txt))
        if (!line.starts_with("warning: ") && !line.starts_with("times line ")) steps.push_back(line);
    EXPECT_EQ(steps,
              (std::vector<std::string>{
                  "Converter initialized", "# loading times - " + (data / "times.csv").string(),
                  "times loaded", "# create database", "# load data - " + (data / "data.xml").string(),
                  "load race data - ramp.json", "load race data - plain.json", "load race data - plain.json",
                  "# load data - " + (data / "dataAI.csv").string(), "# FINISHED"}));
    // Checked apart from the steps, because split drops a line end at the very end of the text and
    // would hide one after the last line.
    EXPECT_TRUE(converter->txt.ends_with("\n# FINISHED"));

    // The doubled backslash means the cell holds a backslash and an "n" as two characters, not a
    // line break.
    EXPECT_EQ(query("SELECT * FROM cars ORDER BY ID"),
              (std::vector<std::string>{
                  "1|Red\\nRunner|85|car1_#.png|car1.xml|engine1|SKID|PITCH|40,20,0,120,-30,0,200,10,0|0",
                  "2|Blue|100|car2.png|car2.xml|engine2|SKID||NULL"}));
    EXPECT_EQ(query("SELECT * FROM roads ORDER BY ID"),
              (std::vector<std::string>{"1|road1.png|road1.xml|0", "2|road2.png|road2.xml|NULL"}));
    EXPECT_EQ(
        query("SELECT * FROM packs ORDER BY ID"),
        (std::vector<std::string>{
            "0|Meadow|NULL|1|pack0#|pack0.xml|pack0|0|0|0|0|0|@{STORAGE}/packs/p0|NULL",
            "8|Moon|NULL|NULL|pack8#|NULL|pack8|0|0|0|0|3|@{STORAGE}/packs/p8|NULL",
            "9|Toys|yes|NULL|NULL|NULL|pack9|0|30|1|1|99|@{CACHE}/packs/p9|https://example.invalid/p9"}));
    // DATA is left to the next query because of its length. Track 13 keeps car 5, which the cars
    // table does not have, and gets 0 laps for want of a sheet line: both give warnings, not a
    // stop.
    EXPECT_EQ(query("SELECT ID, NAME, GAMECENTER, TYPE, LAPS, PACK_ID, ATLAS_PACK_ID, SELECTOR_TEX, CAR_ID, "
                    "ROAD_ID, URL_BACK, SOUND, PACK_REF FROM tracks ORDER BY ID"),
              (std::vector<std::string>{"0|first|2|CLOUDS|SHADOW|2|0|9|0_0|1|1|back0_#.png|amb.ogg|NULL",
                                        "12|second|NULL||3|0|0|NULL|2|2||NULL|NULL",
                                        "13|unlisted|NULL||0|0|0|NULL|5|1||NULL|NULL"}));
    EXPECT_EQ(query("SELECT DATA FROM tracks WHERE ID = 0"),
              (std::vector<std::string>{
                  R"({"width":2,"height":1,"library":{"$17":{"id":"$17","x":80,"y":120,"animate":true},)"
                  R"("$17_fix":{"id":"$17_fix","x":80,"y":120},"$02":{"id":"$02","x":80,"y":80},)"
                  R"("$18":{"id":"$18","x":70,"y":110},"$18_fix":{"id":"$18_fix","x":70,"y":110}},)"
                  R"("tiles":[[{"id":"$17","l":1,"x":0,"y":0,"f":0,"track":"1"}],)"
                  R"([{"id":"$02","l":1,"x":0,"y":0,"f":1,"track":"2"}]]})"}));

    // The sheet's targets; the driver data replaces the lap times of the targets it has tuned, keeps TIME.
    const std::string tuned =
        R"({"trackId":12,"trophyTarget":2,"lapTimes":"95,185,268","params":"s20cr20,25,3","carAngleOffMod":-0.06,"carPowerMod":-30})";
    // Track 12's 270 over 3 laps would give 90,180,270; the driver data puts 95,185,268 in its
    // place while TIME stays 270. For track 0 three lap times are stored although it has 2 laps,
    // with a warning. Its trackId is the text "0", so text and numbers both match a track. Track
    // 13 has no sheet line and so no rows.
    EXPECT_EQ(query("SELECT * FROM ghosts ORDER BY TRACK_ID, TROPHIES"),
              (std::vector<std::string>{
                  R"(0|1|301|150,290,400|{"trackId":"0","trophyTarget":1,"lapTimes":"150,290,400"})",
                  "0|2|280|140,280|NULL", "0|3|260|130,260|NULL", "12|1|300|100,200,300|NULL",
                  "12|2|270|95,185,268|" + tuned, "12|3|240|80,160,240|NULL"}));

    // Warnings for what the game would trip over, without stopping the run.
    const std::vector<std::string> warnings = {"track 13",
                                               "unknown car 5",
                                               "no line in the times sheet",
                                               "track 77, which the export does not have",
                                               "3 lap times for track 0, which has 2 laps",
                                               "track 12 has no target for 4 trophies"};
    for (const auto& warning : warnings)
        EXPECT_NE(converter->txt.find(warning), std::string::npos) << warning;
    // The number is exact, so an extra warning fails the test; the fragments above only have to
    // occur somewhere in the log, and several may come from one line.
    EXPECT_EQ(converter->warnings(), 5);
    EXPECT_EQ(rows(out, "PRAGMA page_size"), (std::vector<std::string>{"1024"}));
    EXPECT_EQ(rows(out, "PRAGMA auto_vacuum"), (std::vector<std::string>{"0"}));
    EXPECT_FALSE(std::filesystem::exists(out.string() + ".part"));
}

// A run that fails anywhere leaves the chosen file as it was, no half-written file beside it, and no
// "# FINISHED".
TEST_F(ConverterTest, FailedRunKeepsTheOldFile) {
    // One broken input per case: prepare does the damage just before the run, and message is a
    // part of the log that names the reason for stopping.
    struct Case {
        std::string name;
        std::function<void()> prepare;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"sheet not loaded", [&] { Converter::TIMES_SOURCE = (data / "none.csv").string(); },
         "*** FAILED TO LOAD TIMES ***"},
        {"plain http refused", [&] { Converter::TIMES_SOURCE = "http://127.0.0.1:9/times.csv"; },
         "*** FAILED TO LOAD TIMES ***"},
        {"race file up a folder",
         [&] { edit("data.xml", "data=\"ramp.json\"", "data=\"../race/ramp.json\""); },
         "REFUSED RACE FILE NAME \"../race/ramp.json\""},
        {"race file with a backslash",
         [&] { edit("data.xml", "data=\"ramp.json\"", "data=\"x\\ramp.json\""); }, "REFUSED RACE FILE NAME"},
        {"race file missing", [&] { std::filesystem::remove(data / "race" / "plain.json"); }, "CANNOT READ"},
        {"race file larger than a layout",
         [&] { std::filesystem::resize_file(data / "race" / "plain.json", 64u << 20); },
         "MALFORMED RACE FILE"},
        // Every file name the game joins to a folder, with a name that would leave it.
        {"sound absolute", [&] { edit("data.xml", "sound=\"amb.ogg\"", "sound=\"/abs/path.ogg\""); },
         "REFUSED SOUND FILE NAME \"/abs/path.ogg\" (absolute name)"},
        {"sound up three folders", [&] { edit("data.xml", "sound=\"amb.ogg\"", "sound=\"../../../x.ogg\""); },
         "REFUSED SOUND FILE NAME \"../../../x.ogg\""},
        {"background up a folder",
         [&] { edit("data.xml", "background=\"back0_#.png\"", "background=\"backs/../../b.png\""); },
         "REFUSED BACKGROUND FILE NAME"},
        {"car atlas image absolute", [&] { edit("data.xml", "image=\"car2.png\"", "image=\"/etc/passwd\""); },
         "REFUSED ATLAS IMAGE FILE NAME"},
        {"road atlas table up a folder",
         [&] { edit("data.xml", "xml=\"road1.xml\"", "xml=\"../road1.xml\""); },
         "REFUSED ATLAS XML FILE NAME"},
        {"pack atlas image up a folder", [&] { edit("data.xml", "image=\"pack0#\"", "image=\"..\""); },
         "REFUSED ATLAS IMAGE FILE NAME"},
        {"pack root up a folder", [&] { edit("data.xml", "packRoot=\"", "packRoot=\"@{STORAGE}/../../"); },
         "REFUSED PACK ROOT FILE NAME"},
        {"race file not JSON", [&] { writeFile(data / "race" / "plain.json", "{\"library\":["); },
         "MALFORMED RACE FILE"},
        {"export missing", [&] { std::filesystem::remove(data / "data.xml"); }, "CANNOT READ"},
        {"export malformed", [&] { writeFile(data / "data.xml", "<export><cars>"); }, "MALFORMED EXPORT"},
        {"scale not a number", [&] { edit("data.xml", "scale=\"85\"", "scale=\"big\""); },
         "\"scale\" is not a whole number"},
        {"duplicate track id", [&] { edit("data.xml", "id=\"13\"", "id=\"12\""); }, "track 12 of pack 0"},
        {"driver data missing", [&] { std::filesystem::remove(data / "dataAI.csv"); }, "CANNOT READ"},
        {"driver line not JSON", [&] { edit("dataAI.csv", "# tuned", "{\"trackId\":1,"); },
         "MALFORMED dataAI.csv line 1"},
        {"sheet empty", [&] { writeFile(data / "times.csv", ""); }, "THE TIMES SHEET HOLDS NO TRACK LINE"},
        {"driver data empty", [&] { writeFile(data / "dataAI.csv", ""); }, "THE DRIVER DATA HOLDS NO LINE"},
        {"driver data only comments", [&] { writeFile(data / "dataAI.csv", "# tuned\n\n"); },
         "THE DRIVER DATA HOLDS NO LINE"},
        {"sheet not a sheet", [&] { writeFile(data / "times.csv", "<html><body>404</body></html>"); },
         "THE TIMES SHEET HOLDS NO TRACK LINE"},
        {"export without packs",
         [&] { writeFile(data / "data.xml", "<export><cars/><roads/><packs/></export>"); },
         "THE EXPORT HOLDS NO PACK"},
        {"export without tracks",
         [&] {
             // The export has a pack, so the run gets past the check for packs and stops at the
             // one for tracks.
             writeFile(data / "data.xml", "<export><packs><pack id=\"0\" packRoot=\"p\"/></packs></export>");
         },
         "THE EXPORT HOLDS NO TRACK"},
        {"driver line without lap times",
         [&] { edit("dataAI.csv", "# tuned", "{\"trackId\":0,\"trophyTarget\":1}"); },
         "MALFORMED dataAI.csv line 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the damage of the case before. The folder is removed first because a plain
        // recursive copy fails on files that already exist.
        std::filesystem::remove_all(data);
        std::filesystem::copy(FIXTURE, data, std::filesystem::copy_options::recursive);
        // The first two cases point this setting elsewhere, so it has to be set again for the
        // rest.
        Converter::TIMES_SOURCE = (data / "times.csv").string();
        std::filesystem::create_directories(out.parent_path());
        // Marker text in place of an earlier database: any write to the chosen file shows up when
        // it is read back below.
        writeFile(out, "the shipped database");
        c.prepare();
        auto converter = convert();
        EXPECT_EQ(converter->state(), Converter::State::STOPPED);
        EXPECT_NE(converter->txt.find(c.message), std::string::npos) << converter->txt;
        EXPECT_EQ(converter->txt.find("# FINISHED"), std::string::npos);
        EXPECT_EQ(readFile(out), "the shipped database");
        // A default directory iterator is the end, so this counts the folder's entries. One entry
        // means that only the old file is there, whatever name a leftover might have.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.parent_path()), {}), 1);
    }
}

// The console over the window: dark text from the top, in the window's size.
// The console over a white window: light text on a dark panel.
TEST_F(ConverterTest, ConsoleShowsTheRunInLightTextOnADarkPanel) {
    auto converter = convert();
    // Filled with opaque white, so any dark pixel counted later was drawn by the console.
    platform::Bitmap window(480, 320, false, 0xFFFFFFFF);
    converter->drawConsole(window);
    // Keeps the picture in the build folder so that it can be looked at.
    ASSERT_TRUE(
        platform::Png::writeFile(std::string(SKIDLOOP_BINARY_DIR) + "/converter-console.png", window));
    EXPECT_TRUE(converter->txt.ends_with("# FINISHED"));
    int light = 0, dark = 0;
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x) {
            const std::uint32_t red = (window.getPixel32(x, y) >> 16) & 0xFF;
            // Pure white is left out because it is the window's own background; without this,
            // uncovered window would count as text. It also means the text must be drawn in a
            // light colour other than pure white.
            light += red > 0xC0 && (window.getPixel32(x, y) & 0xFFFFFF) != 0xFFFFFF;
            dark += red < 0x40;
        }
    // Half of 480 x 320 is 76800 pixels, so the panel has to cover most of the window.
    EXPECT_GT(dark, 480 * 320 / 2) << "the panel";
    EXPECT_GT(light, 500) << "the text";
}

TEST_F(ConverterTest, CancelledDialogEndsSilently) {
    choice.reset();
    int fetches = 0;
    // Counts calls and never answers them. The count must stay 0, which shows that the file is
    // chosen before anything is loaded.
    Converter::FETCH = [&](const std::string&, Converter::Done) { ++fetches; };
    auto converter = convert();
    EXPECT_EQ(converter->state(), Converter::State::STOPPED);
    EXPECT_EQ(converter->txt, "Converter initialized\n");
    EXPECT_EQ(fetches, 0);
    EXPECT_FALSE(std::filesystem::exists(out.parent_path()));
}

// The desktop build proposes the desktop folder's file; a web sheet comes from the host's times endpoint.
TEST_F(ConverterTest, DesktopProposalAndTimesAddress) {
    platform::Folders folders;
    folders.desktop = dir / "desk";
    // No line below uses this object by name, yet it has to live through the runs: it carries the
    // desktop folder that the proposed path at the end is compared with.
    platform::Platform platform(std::make_unique<platform::FakeRuntime>(), folders);
    struct Case {
        std::string source, address;
    };
    // A bare host gets the path appended, with or without its closing slash, and without doubling
    // it; an address that already has the path is kept as it is.
    const std::vector<Case> cases = {
        {"https://dev.example", "https://dev.example/skidloop/times.php"},
        {"https://dev.example/", "https://dev.example/skidloop/times.php"},
        {"https://dev.example/skidloop/times.php", "https://dev.example/skidloop/times.php"},
        // A local sheet is found as ContentFolder finds it (ContentFolderTest).
        {"content/times.csv", ContentFolder::locate("content/times.csv").string()},
    };
    for (const auto& c : cases) {
        Converter::TIMES_SOURCE = c.source;
        std::string asked;
        // Notes the address and reports failure through the queue, so nothing is fetched and each
        // run stops at the times sheet.
        Converter::FETCH = [&](const std::string& ADDRESS, Converter::Done DONE) {
            asked = ADDRESS;
            platform::MainThreadQueue::instance().post([DONE] { DONE(false, ""); });
        };
        auto converter = convert();
        EXPECT_EQ(asked, c.address);
        EXPECT_NE(converter->txt.find("# loading times - " + c.address + "\n"), std::string::npos);
    }
    EXPECT_EQ(dialog, "Save database " + (dir / "desk" / "database.db").string());
}

// The database the build ships: every table filled, every track raced over laps, three targets a track
// with one lap time per lap, each harder than the last.
TEST(DemoDatabase, EveryTrackHasLapsAndFallingTargets) {
    const std::filesystem::path shipped = std::filesystem::path(SKIDLOOP_ASSETS_DIR) / "database.db";
    // Must end the test: for a file that does not exist rows() returns nothing, which would
    // satisfy both the "not 0" checks and the expected empty list below.
    ASSERT_TRUE(std::filesystem::exists(shipped)) << shipped << " is missing: the build makes it";
    for (const char* table : {"cars", "roads", "packs", "tracks", "ghosts"})
        EXPECT_NE(rows(shipped, std::string("SELECT count(*) FROM ") + table),
                  (std::vector<std::string>{"0"}))
            << table;
    EXPECT_EQ(rows(shipped, "SELECT ID FROM tracks WHERE LAPS < 1"), std::vector<std::string>{});

    const auto tracks = rows(shipped, "SELECT ID, LAPS FROM tracks ORDER BY ID");
    const auto targets =
        rows(shipped, "SELECT TRACK_ID, TROPHIES, LAPTIMES FROM ghosts ORDER BY TRACK_ID, TROPHIES");
    // Keyed by the id as text. The query sorts by TROPHIES, so each track's lists stand from the
    // fewest trophies to the most, and the comparisons at the end rely on that order.
    std::map<std::string, std::vector<std::vector<long>>> byTrack;
    for (const auto& row : targets) {
        const auto cells = split(row, '|');
        // Also catches empty LAPTIMES, as split drops an empty last cell and leaves two.
        ASSERT_EQ(cells.size(), 3u) << row;
        std::vector<long> times;
        for (const auto& entry : split(cells[2], ','))
            times.push_back(std::stol(entry));
        byTrack[cells[0]].push_back(times);
    }
    for (const auto& row : tracks) {
        const auto id = row.substr(0, row.find('|'));
        const auto laps = static_cast<std::size_t>(std::stoi(row.substr(row.find('|') + 1)));
        // A track without targets gets an empty entry here, so the size check reports it with its
        // id.
        const auto& lists = byTrack[id];
        ASSERT_EQ(lists.size(), 3u) << "track " << id;
        for (const auto& list : lists) {
            EXPECT_EQ(list.size(), laps) << "track " << id;
            // Lap times are counted from the start of the race, so they may not fall from one lap
            // to the next.
            EXPECT_TRUE(std::is_sorted(list.begin(), list.end())) << "track " << id;
        }
        // The last entry is the time for the whole race, and less time is harder: totals such as
        // 300, 270 and 240 pass, two equal ones do not.
        EXPECT_GT(lists[0].back(), lists[1].back()) << "track " << id;
        EXPECT_GT(lists[1].back(), lists[2].back()) << "track " << id;
    }
    // The layouts are stored with their library keyed by id.
    for (const auto& data : rows(shipped, "SELECT DATA FROM tracks"))
        EXPECT_TRUE(nlohmann::json::parse(data, nullptr, false)["library"].is_object());
}
