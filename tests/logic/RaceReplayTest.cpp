/*
 * Runs races through HeadlessRace and the race tool and checks that equal inputs give equal
 * results down to the last bit: one run against its repeat, a recorded drive against its ghost,
 * and printed text against a stored golden text. A callback collects car positions into Frame
 * lists, which are compared as raw bytes. Throttle scripts are lists of frame numbers at which the
 * throttle flips, and a finished race hands back a list of the same form, which can be joined with
 * commas and fed to a later race as ghost data. The tool is judged by its exit status and its
 * output streams.
 */
#include "logic/CarAI.h"
#include "logic/HeadlessRace.h"
#include "race/ToolRace.h"
#include "support/RaceFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include <unistd.h>

namespace {

using Frame = std::array<double, 4>;

void positionsOf(const Vect& V, std::vector<Frame>& INTO) {
    INTO.push_back({V.x, V.y, V.z, V.w});
}

// Compares bytes, not values: 0.0 and -0.0 count as different, and NaNs with the same bits count
// as equal, which == on doubles would turn round. The sizes are checked first, so memcmp never
// reads past the shorter list.
bool sameBits(const std::vector<Frame>& A, const std::vector<Frame>& B) {
    return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(Frame)) == 0;
}

// Presses and releases at uneven gaps, held at the end.
std::vector<int> irregularToggles(unsigned SEED) {
    // The standard fixes the number sequence of mt19937 for a given seed, while the library's
    // distributions may differ between implementations; the plain remainder below keeps the gaps
    // reproducible.
    std::mt19937 random(SEED);
    std::vector<int> frames{0};
    for (int f = 0; f < 4000;) {
        // Each gap is 5 to 74 frames, so the list rises strictly. The loop stops after the first
        // value of 4000 or more, which is at most 3999 + 74 = 4073.
        f += 5 + static_cast<int>(random() % 70);
        frames.push_back(f);
    }
    // Even positions are presses and odd ones releases, so an odd count ends on a press: {0, 30,
    // 52, 90} loses the 90 and stays pressed from 52 on.
    if (frames.size() % 2 == 0) frames.pop_back();
    return frames;
}

// {0, 300, 340} becomes "0,300,340", the form setGhostData is given; an empty list gives an empty
// text.
std::string joined(const std::vector<int>& LIST) {
    std::string text;
    for (size_t i = 0; i < LIST.size(); ++i)
        text += (i ? "," : "") + std::to_string(LIST[i]);
    return text;
}

// The committed golden race: a fixture layout and table, an uneven throttle, a ghost opponent.
const std::vector<std::string> GOLDEN_ARGS = {
    SKIDLOOP_FIXTURES "/race/golden.json",
    "--car",
    "1",
    "--laps",
    "3",
    "--throttle",
    "0,47,59,130,139,200,214,260,268,350,357,420,431,520,525,600,611,700,709,760,772,840,846,930,941,1000,"
    "1013,"
    "1100,1106,1190,1198,1260,1270,1340,1346,1420,1431,1500,1507,1580,1590,1660,1666",
    "--ghost",
    "0,1570",
    "--table",
    SKIDLOOP_FIXTURES "/race/carData.csv",
};

} // namespace

class RaceReplayTest : public RaceFixture {};

TEST_F(RaceReplayTest, TheSameInputsGiveBitIdenticalRacesTwice) {
    const std::string layout = readText(SKIDLOOP_FIXTURES "/race/golden.json");
    const ThrottlePattern throttle = ThrottlePattern::toggles(irregularToggles(7));
    std::vector<Frame> runs[2];
    HeadlessRace::Result results[2];
    for (int run = 0; run < 2; ++run) {
        // Track and simulation are built anew for each run, so a difference can only come from
        // state that outlives them or from uninitialised data.
        RaceTrack race(layout);
        race.track.setGhostData("0,300,340,900");
        auto sim = race.make();
        sim->targetCups(4);
        results[run] =
            HeadlessRace::run(*sim, throttle, HeadlessRace::MAX_FRAMES, [&](const Simulation& SIM) {
                // Player first, then opponent: each call adds two entries, and one list covers
                // both cars.
                positionsOf(*SIM.car->position, runs[run]);
                positionsOf(*SIM.carOpp->position, runs[run]);
            });
    }
    // Two races that both broke off early could match as well, so the comparison counts only for a
    // finished one.
    ASSERT_TRUE(results[0].player.finished);
    EXPECT_TRUE(sameBits(runs[0], runs[1]));
    EXPECT_EQ(results[0].player.lapTimes, results[1].player.lapTimes);
    EXPECT_EQ(results[0].opponent.lapTimes, results[1].opponent.lapTimes);
    EXPECT_EQ(results[0].ghost, results[1].ghost);
    EXPECT_EQ(results[0].positionsHash, results[1].positionsHash);
}

TEST_F(RaceReplayTest, ARecordedRaceReplaysAsTheGhostFrameForFrame) {
    for (int car : {1, 4, 14, 19}) {
        SCOPED_TRACE("car " + std::to_string(car));
        const std::string layout = readText(SKIDLOOP_FIXTURES "/race/golden.json");
        RaceTrack first(layout, 3, car);
        auto recorded = first.make();
        recorded->useAI(false);
        std::vector<Frame> driven;
        // The car number doubles as the seed, so each car is driven with its own throttle script.
        const auto original = HeadlessRace::run(
            *recorded, ThrottlePattern::toggles(irregularToggles(car)), HeadlessRace::MAX_FRAMES,
            [&](const Simulation& SIM) { positionsOf(*SIM.car->position, driven); });
        ASSERT_TRUE(original.player.finished);

        // The ghost races beside a slower player, who starts on the very same point.
        RaceTrack second(layout, 3, car);
        second.track.setGhostData(joined(original.ghost));
        auto replay = second.make();
        replay->targetCups(4);
        std::vector<Frame> ghost;
        const auto again =
            HeadlessRace::run(*replay, *ThrottlePattern::parse("12/30"), HeadlessRace::MAX_FRAMES,
                              [&](const Simulation& SIM) { positionsOf(*SIM.carOpp->position, ghost); });
        // The player has to take longer than the recorded drive, otherwise the race could end
        // before the ghost has covered all of it.
        ASSERT_GT(again.player.frames, original.player.frames);
        EXPECT_EQ(again.opponent.lapTimes, original.player.lapTimes);
        EXPECT_EQ(again.opponent.crashes, original.player.crashes);
        EXPECT_EQ(again.opponent.frames, original.player.frames);
        // The replay goes on after the recorded drive is over, so the surplus ghost positions are
        // cut off. The size check comes first because resize would fill up a shorter list with
        // zeros.
        ASSERT_GE(ghost.size(), driven.size());
        ghost.resize(driven.size());
        EXPECT_TRUE(sameBits(ghost, driven));
    }
}

TEST_F(RaceReplayTest, TheGoldenRaceIsReproducedExactly) {
    const std::string golden = readText(SKIDLOOP_FIXTURES "/race/golden.txt");
    // With an empty golden text, a tool that prints nothing would pass.
    ASSERT_FALSE(golden.empty());
    std::ostringstream out, err;
    EXPECT_EQ(tools::runRace(GOLDEN_ARGS, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), golden);

    // And by this build's tool and every other preset's beside it (as far as they are built): the build
    // folder may lie anywhere, so only what exists is compared.
    std::set<std::filesystem::path> tools;
    const std::filesystem::path own = SKIDLOOP_BINARY_DIR;
    for (const auto& tool :
         {own / "skidloop-tools", own.parent_path() / "dev" / "skidloop-tools",
          own.parent_path() / "release" / "skidloop-tools", own.parent_path() / "asan" / "skidloop-tools"}) {
        std::error_code ec;
        // Canonical paths in a set merge duplicates: if this build's folder is itself the sibling
        // "dev", its tool is listed twice but runs once.
        if (std::filesystem::exists(tool, ec)) tools.insert(std::filesystem::canonical(tool, ec));
    }
    for (const auto& tool : tools) {
        const std::string preset = tool.parent_path().filename().string();
        std::string command = tool.string() + " race";
        for (const std::string& a : GOLDEN_ARGS)
            command += " '" + a + "'";
        // Only standard output comes through the pipe; error messages go to the test's own error
        // stream and stay out of the comparison.
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_TRUE(pipe);
        std::string text;
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        // pclose waits for the tool and returns its wait status, which is 0 only for a normal exit
        // with code 0.
        EXPECT_EQ(pclose(pipe), 0) << preset;
        EXPECT_EQ(text, golden) << preset;
    }
}

TEST_F(RaceReplayTest, TheRaceToolRefusesBadInputClearly) {
    const std::string oneRoad = (std::filesystem::temp_directory_path() / "skidloop-one-road.json").string();
    {
        // The inner block closes the stream, so the text is on disk before the tool opens the
        // file.
        std::ofstream out(oneRoad);
        out << R"({"width":2,"tiles":[[{"id":"$02","track":1}],[]]})";
    }
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const std::string table = SKIDLOOP_FIXTURES "/race/carData.csv";
    const std::string layout = SKIDLOOP_FIXTURES "/race/golden.json";
    // Status 1 goes with input files that cannot be used, 2 with malformed options, and 3 with a
    // bad ghost list or a race cut off at 50 frames without throttle.
    const Case cases[] = {
        {{oneRoad, "--table", table}, 1, "fewer than two road pieces"},
        {{layout, "--table", SKIDLOOP_FIXTURES "/race/missing.csv"}, 1, "cannot read the tuning table"},
        {{layout, "--table", table, "--throttle", "fast"}, 2, "bad throttle pattern"},
        {{layout, "--table", table, "--laps", "0"}, 2, "bad argument"},
        {{layout, "--table", table, "--seed", "-1"}, 2, "bad argument"},
        {{layout, "--table", table, "--seed", "x"}, 2, "bad argument"},
        {{layout, "--table", table, "--seed", ""}, 2, "bad argument"},
        {{layout, "--table", table, "--seed", "99999999999999999999999"}, 2, "bad argument"},
        {{layout, "--table", table, "--ghost", "0,1x,5", "--max-frames", "5"}, 3, "not a list of frames"},
        {{layout, "--table", table, "--throttle", "off", "--max-frames", "50"}, 3, ""},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(tools::runRace(c.args, out, err), c.status) << err.str();
        // An empty expected text is found at position 0 of any string, so the last case checks the
        // status alone.
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    }
    std::filesystem::remove(oneRoad);
}

TEST_F(RaceReplayTest, AComputerOpponentRepeatsUnderOneSeed) {
    const std::vector<std::string> args = {SKIDLOOP_FIXTURES "/race/golden.json",
                                           "--table",
                                           SKIDLOOP_FIXTURES "/race/carData.csv",
                                           "--opponent",
                                           "2",
                                           "--throttle",
                                           "50/12",
                                           "--seed",
                                           "17"};
    // The caller's own source is put back after each seeded run.
    CarAI::setRandom([] { return 0.25; });
    std::string first;
    for (int run = 0; run < 2; ++run) {
        std::ostringstream out, err;
        tools::runRace(args, out, err);
        // Makes sure the output covers the opponent, otherwise equal texts would say nothing about
        // it.
        ASSERT_NE(out.str().find("opponent lapTimes"), std::string::npos) << err.str();
        if (run == 0)
            first = out.str();
        else
            EXPECT_EQ(out.str(), first);
        // 0.25 is exact in binary, so plain equality works; any other value means the run left its
        // own seeded source in place.
        EXPECT_EQ(CarAI::random(), 0.25);
    }
    // The source is shared by the whole process, so the fixed one must not stay behind for later
    // tests.
    CarAI::setRandom(nullptr);
}

namespace {

// The bytes this process has read from files so far (every thread), or -1 where the kernel does not say.
long long bytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    // The file holds pairs such as "rchar: 1234". If it cannot be opened, the first extraction
    // fails and the loop is skipped, giving -1.
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

} // namespace

TEST_F(RaceReplayTest, TheRaceToolRefusesAnOversizedLayoutBeforeReadingIt) {
    // The process id keeps test processes running at the same time from sharing the file.
    const auto big = std::filesystem::temp_directory_path() / ("skidloop-big-" + std::to_string(::getpid()));
    // Sparse: 200 MB that takes no room.
    std::ofstream(big).put('{');
    // 200 << 20 is 209715200, the size the refusal below has to quote.
    std::filesystem::resize_file(big, 200u << 20);
    // Taken after the file is made and just before the tool runs, so the difference covers little
    // besides the tool's own reading.
    const long long before = bytesRead();
    if (before < 0) GTEST_SKIP() << "no /proc/self/io here to count the bytes read";
    std::ostringstream out, err;
    EXPECT_EQ(tools::runRace({big.string(), "--table", SKIDLOOP_FIXTURES "/race/carData.csv"}, out, err), 1);
    // The tuning table is read, the layout is not.
    EXPECT_LT(bytesRead() - before, 1 << 20);
    EXPECT_NE(err.str().find("refused unread: it is 209715200 bytes, more than a layout's 4194304"),
              std::string::npos)
        << err.str();
    std::filesystem::remove(big);
}
