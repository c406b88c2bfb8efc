#include "logic/HeadlessRace.h"
#include "race/ToolDifficulty.h"
#include "race/ToolTune.h"
#include "support/RaceFixture.h"

#include <gtest/gtest.h>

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
    } else {
        EXPECT_NE(all.find(c.fault), std::string::npos) << all;
        EXPECT_EQ(all.rfind("track 7: ", 0), 0u) << all;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DifficultyCheck,
    ::testing::Values(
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
                       ""}),
    [](const ::testing::TestParamInfo<DifficultyCase>& INFO) { return std::string(INFO.param.name); });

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
