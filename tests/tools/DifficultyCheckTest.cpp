#include "logic/HeadlessRace.h"
#include "race/ToolDifficulty.h"
#include "race/ToolRaceCut.h"
#include "race/ToolTune.h"
#include "support/RaceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

struct DifficultyCase {
    const char* name;
    const char* layout;
    int car;
    int laps;
    // The fastest race our search found on it.
    std::vector<int> fastest;
    // The rule the check must name; empty: the check passes.
    std::string fault;
};

class DifficultyCheck : public RaceFixture, public ::testing::WithParamInterface<DifficultyCase> {};

} // namespace

// The targets come from the fastest race and the hold race as tune-content makes them. On a big oval that
// full throttle takes everywhere the hold race is the fastest race and wins: the check fails and names it. On
// a rectangle whose curves throw a held car off, letting go at the right moment wins and no rhythm (a coarser
// grid of every 25th pair here, to stay quick) earns three trophies: the check passes.
TEST_P(DifficultyCheck, TheHoldRaceMustLoseAndNoRhythmWinsThree) {
    const DifficultyCase& c = GetParam();
    RaceTrack race(readText(std::string(SKIDLOOP_FIXTURES "/difficulty/") + c.layout), c.laps, c.car);
    const tools::PlayerRun fastest =
        tools::racePlayer(race.track, ThrottlePattern::toggles(c.fastest), HeadlessRace::MAX_FRAMES);
    const tools::PlayerRun hold =
        tools::racePlayer(race.track, ThrottlePattern::parse("hold").value(), HeadlessRace::MAX_FRAMES);
    ASSERT_TRUE(fastest.finished && hold.finished);
    int times[3];
    tools::timesFromFastest(fastest.time, hold.time, 0, false, times);
    const tools::TrackFigures figures =
        tools::measureTrack(7, race.track, times, c.fastest, fastest.time, times[1], 25);
    const std::vector<std::string> faults = tools::difficultyFaults(figures);
    std::string all;
    for (const auto& f : faults)
        all += f + "\n";
    if (c.fault.empty()) {
        EXPECT_TRUE(faults.empty()) << all;
        EXPECT_GT(hold.crashes, c.laps);
        EXPECT_LT(tools::trophiesOf(times, figures.rhythm.run), 3);
        // Its crash-free fastest race, held through a corner, flies off there and loses about a crash's
        // steps without drive and the speed after them.
        ASSERT_TRUE(figures.corners.crashCost().has_value());
        EXPECT_GT(*figures.corners.crashCost(), tools::leastCrashCost() / 2);
        EXPECT_LT(*figures.corners.crashCost(), 4 * tools::leastCrashCost());
    } else {
        EXPECT_NE(all.find(c.fault), std::string::npos) << all;
        EXPECT_EQ(all.rfind("track 7: ", 0), 0u) << all;
    }
}

namespace {
const DifficultyCase DIFFICULTY_CASES[] = {
    DifficultyCase{"HoldWins", "big_oval.json", 2, 1, {0}, "holding the button earns 3 trophies"},
    DifficultyCase{"SkillWins",
                   "mixed_rect.json",
                   17,
                   3,
                   {0,   22,  24,  34,  36,  47,  48,  58,  60,  70,  72,  82,  84,  94,  96,  107, 108,
                    130, 131, 154, 156, 167, 168, 178, 180, 190, 192, 202, 204, 214, 216, 226, 228, 238,
                    240, 251, 252, 263, 264, 286, 288, 298, 300, 310, 312, 322, 324, 334, 336, 346, 348,
                    358, 360, 382, 384, 394, 396, 406, 408, 418, 420, 430, 432, 442, 443, 466, 467, 478,
                    480, 491, 492, 514, 515, 562, 563, 586, 588, 598, 600, 611, 612, 634, 635, 658, 660,
                    670, 672, 682, 684, 695, 696, 706, 708, 718, 720, 730, 732, 742, 744},
                   ""}};
} // namespace

INSTANTIATE_TEST_SUITE_P(Layouts, DifficultyCheck, ::testing::ValuesIn(DIFFICULTY_CASES),
                         [](const ::testing::TestParamInfo<DifficultyCase>& INFO) {
                             return std::string(INFO.param.name);
                         });

namespace {
class FastestSearch : public RaceFixture {};
} // namespace

// On the rectangle whose curves throw a held car off, braking costs less than a crash: from the hold race
// alone the search lets go before the curves and beats the hold race without a crash. Its frames replay the
// race, and the same budget finds the same race.
TEST_F(FastestSearch, BrakesBeforeTheCurvesRatherThanCrash) {
    RaceTrack race(readText(SKIDLOOP_FIXTURES "/difficulty/mixed_rect.json"), 1, 17);
    const tools::PlayerRun hold =
        tools::racePlayer(race.track, ThrottlePattern::parse("hold").value(), HeadlessRace::MAX_FRAMES);
    ASSERT_TRUE(hold.finished);
    ASSERT_GT(hold.crashes, 0);
    constexpr long long STEPS = 180'000;
    const tools::FastestRace found = tools::searchFastest(race.track, {}, STEPS);
    ASSERT_TRUE(found.run.finished);
    EXPECT_EQ(found.run.crashes, 0);
    EXPECT_LT(found.run.time, hold.time);
    const tools::PlayerRun replay =
        tools::racePlayer(race.track, ThrottlePattern::toggles(found.toggles), HeadlessRace::MAX_FRAMES);
    EXPECT_EQ(replay.time, found.run.time);
    EXPECT_EQ(replay.crashes, found.run.crashes);
    EXPECT_EQ(tools::searchFastest(race.track, {}, STEPS).toggles, found.toggles);
}

namespace {

struct RuleCase {
    const char* name;
    // The best fixed rhythm's time and the one-trophy time (ms), on a track whose fastest race takes
    // 20,000 ms and whose corners cost 1,500 and 1,900 ms a crash (1,700 the median).
    int rhythmMs;
    int oneTrophyMs;
    const char* fault;
};

class DifficultyRules : public ::testing::TestWithParam<RuleCase> {};

tools::TrackFigures figuresOf(const RuleCase& C) {
    tools::TrackFigures f;
    f.id = 7;
    f.laps = 2;
    f.times[0] = C.oneTrophyMs;
    f.times[1] = 23'000;
    f.times[2] = 20'600;
    f.hold = {1'500, 25'000, 4, true, {}};
    f.rhythm = {10, 4, {1'300, C.rhythmMs, 0, true, {}}};
    f.fastest = tools::PlayerRun{1'200, 20'000, 0, true, {}};
    f.fastestListed = 20'000;
    f.corners.corners.resize(2);
    f.corners.corners[0].pieces = "R2", f.corners.corners[0].approachCells = 6;
    f.corners.corners[1].pieces = "R3", f.corners.corners[1].approachCells = 2;
    f.corners.fast = {1, 1};
    f.corners.costs = {1'500, 1'900};
    f.corners.laps = 2;
    f.corners.lap = 1;
    return f;
}

// F's faults: none when FAULT is empty, else exactly the one that holds FAULT.
void expectFaults(const tools::TrackFigures& F, const std::string& FAULT) {
    const std::vector<std::string> faults = tools::difficultyFaults(F);
    std::string all;
    for (const auto& f : faults)
        all += f + "\n";
    if (FAULT.empty()) {
        EXPECT_TRUE(faults.empty()) << all;
    } else {
        ASSERT_EQ(faults.size(), 1u) << all;
        EXPECT_NE(all.find(FAULT), std::string::npos) << all;
    }
}

} // namespace

// The best rhythm must stay more than a percent above the three-trophy time, and one trophy must forgive two
// crashes of the track's median cost above the fastest race.
TEST_P(DifficultyRules, RhythmMarginAndForgivenCrashes) {
    const RuleCase& c = GetParam();
    expectFaults(figuresOf(c), c.fault);
}

INSTANTIATE_TEST_SUITE_P(
    Figures, DifficultyRules,
    ::testing::Values(RuleCase{"Passes", 20'900, 23'400, ""},
                      RuleCase{"RhythmWithinAPercent", 20'780, 23'400,
                               "track 7: the fixed rhythm 10/4 comes within 1% of three trophies, 20780 ms"},
                      RuleCase{
                          "OneTrophyTooTight", 20'900, 23'390,
                          "track 7: one trophy does not forgive 2 crashes: its time 23390 ms is under the "
                          "fastest race 20000 ms and 2 crashes of 1700 ms"}),
    [](const ::testing::TestParamInfo<RuleCase>& INFO) { return std::string(INFO.param.name); });

namespace {

struct DriverCase {
    const char* name;
    // The three-trophy driver's raced lap times as dataAI.csv lists them.
    const char* lapTimes;
    const char* fault;
};

class GameThresholds : public ::testing::TestWithParam<DriverCase> {};

} // namespace

// The game awards trophies by the drivers' raced times, which may lie up to the tolerance above the sheet's:
// the check judges those. Against the sheet's 20,600 ms the 20,900 ms rhythm passes; a three-trophy driver
// 100 ms slower brings it within a percent, one 400 ms slower lets it earn three trophies.
TEST_P(GameThresholds, ADriverSlowerThanItsSheetLetsTheRhythmCloser) {
    const DriverCase& c = GetParam();
    tools::TrackFigures f = figuresOf(RuleCase{"", 20'900, 23'400, ""});
    std::map<int, tools::SheetLine> sheet{{7, tools::SheetLine{2, {f.times[0], f.times[1], f.times[2]}}}};
    const std::string drivers = std::string("# drivers\n{\"trackId\":7,\"trophyTarget\":3,\"lapTimes\":\"") +
                                c.lapTimes + "\"}\n{\"trackId\":9,\"trophyTarget\":3,\"lapTimes\":\"1,2\"}\n";
    const auto game = tools::gameSheet(sheet, drivers);
    ASSERT_EQ(game.size(), 1u);
    std::copy(std::begin(game.at(7).times), std::end(game.at(7).times), f.times);
    EXPECT_EQ(f.times[0], 23'400);
    EXPECT_EQ(f.times[1], 23'000);
    expectFaults(f, c.fault);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, GameThresholds,
    ::testing::Values(DriverCase{"AsItsSheet", "10300,20600", ""}, DriverCase{"Faster", "10250,20510", ""},
                      DriverCase{"ATenthSlower", "10350,20700",
                                 "the fixed rhythm 10/4 comes within 1% of three trophies, 20900 ms"},
                      DriverCase{"FarSlower", "10500,21000",
                                 "the fixed rhythm 10/4 earns three trophies, 20900 ms"}),
    [](const ::testing::TestParamInfo<DriverCase>& INFO) { return std::string(INFO.param.name); });

// tune-content takes a driver no slower than its target and at most the tolerance faster, so that the game's
// threshold is never looser than the sheet's.
TEST(GameThresholds, TuneContentTakesNoSlowerDriver) {
    EXPECT_EQ(tools::driverMiss(20'000, 20'000), 0);
    EXPECT_EQ(tools::driverMiss(20'000 - CarAI::FOUND_MS, 20'000), 0);
    EXPECT_EQ(tools::driverMiss(20'001, 20'000), 1);
    EXPECT_EQ(tools::driverMiss(20'000 - CarAI::FOUND_MS - 5, 20'000), 5);
}

// The first race must not be lost by a player who holds the button: its hold race earns one trophy (and
// only one), which the one-trophy time 2% above the hold race gives.
TEST(FirstRace, TheHoldRaceEarnsOneTrophy) {
    tools::TrackFigures f = figuresOf(RuleCase{"", 20'900, 23'400, ""});
    f.id = tools::FIRST_RACE;
    std::string all;
    for (const auto& fault : tools::difficultyFaults(f))
        all += fault + "\n";
    EXPECT_NE(all.find("track 0: the first race is lost by holding the button, 25000 ms"), std::string::npos)
        << all;
    // A fastest race so far under the hold race that its one-trophy factor leaves the hold race out.
    f.fastest->time = f.fastestListed = 17'000;
    int times[3];
    tools::timesFromFastest(17'000, f.hold.time, f.rhythm.run.time, true, times, 1'700);
    EXPECT_LT(times[0], f.hold.time);
    tools::timesFromFastest(17'000, f.hold.time, f.rhythm.run.time, true, times, 1'700, true);
    EXPECT_EQ(times[0], 25'500);
    std::copy(std::begin(times), std::end(times), f.times);
    EXPECT_TRUE(tools::difficultyFaults(f).empty());
    EXPECT_EQ(tools::trophiesOf(f.times, f.hold), 1);
}

namespace {
class CheckRaces : public RaceFixture {};
} // namespace

// The check's own races: a rhythm raced on the shared simulation (its cars rebuilt before each race), cut as
// soon as the road left at top speed or the lap limits (each lap at least 0.85 of the fastest race's average)
// say it cannot finish by the limit, against the same rhythm raced whole on a fresh one: they agree on
// whether it beats the limit and, when it does, on its time and crashes.
TEST_F(CheckRaces, ACutRaceAgreesWithTheWholeRace) {
    const DifficultyCase& skill =
        *std::find_if(std::begin(DIFFICULTY_CASES), std::end(DIFFICULTY_CASES),
                      [](const DifficultyCase& C) { return std::string(C.name) == "SkillWins"; });
    RaceTrack race(readText(std::string(SKIDLOOP_FIXTURES "/difficulty/") + skill.layout), skill.laps,
                   skill.car);
    const tools::PlayerRun fastest =
        tools::racePlayer(race.track, ThrottlePattern::toggles(skill.fastest), HeadlessRace::MAX_FRAMES);
    ASSERT_TRUE(fastest.finished);
    const int minLap = static_cast<int>(tools::LEAST_LAP_SHARE * fastest.time / skill.laps);
    // A limit some rhythms beat and some miss.
    const int limit = fastest.time + fastest.time / 6;
    tools::CutRacer racer(race.track);
    ASSERT_TRUE(racer.ready());
    int beat = 0, missed = 0;
    for (const char* text :
         {"hold", "6/2", "12/3", "20/4", "30/6", "45/10", "60/20", "90/30", "8/1", "15/15"}) {
        const ThrottlePattern pattern = ThrottlePattern::parse(text).value();
        const tools::PlayerRun whole = tools::racePlayer(race.track, pattern, HeadlessRace::MAX_FRAMES);
        const tools::PlayerRun cut = racer.race(pattern, limit, tools::lapLimits(skill.laps, limit, minLap));
        const bool beats = whole.finished && whole.time <= limit;
        EXPECT_EQ(cut.finished, beats) << text << ": whole race " << whole.time << " ms against " << limit;
        if (cut.finished) {
            EXPECT_EQ(cut.time, whole.time) << text;
            EXPECT_EQ(cut.crashes, whole.crashes) << text;
        }
        ++(beats ? beat : missed);
    }
    EXPECT_GT(beat, 0);
    EXPECT_GT(missed, 0);
}

// The check takes as many jobs as the build runs: its own variable, the build's parallel level, make's -jN,
// else every hardware thread.
TEST(CheckJobs, FromTheBuildsParallelLevel) {
    EXPECT_EQ(tools::buildJobs("3", "5", "-j7", 16), 3);
    EXPECT_EQ(tools::buildJobs(nullptr, "5", "-j7", 16), 5);
    EXPECT_EQ(tools::buildJobs(nullptr, nullptr, " -j6 --jobserver-auth=fifo:/tmp/x", 16), 6);
    EXPECT_EQ(tools::buildJobs(nullptr, nullptr, "s --jobs=4", 16), 4);
    EXPECT_EQ(tools::buildJobs("", "zero", "-j", 16), 16) << "nothing usable: every thread";
    EXPECT_EQ(tools::buildJobs(nullptr, nullptr, nullptr, 0), 1);
}
