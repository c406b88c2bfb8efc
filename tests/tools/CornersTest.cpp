#include "race/ToolCorners.h"
#include "race/ToolDifficulty.h"
#include "race/ToolRaceCut.h"
#include "support/RaceFixture.h"

#include <gtest/gtest.h>

namespace {

struct CornerCase {
    const char* name;
    const char* shape;
    // The words the fault must hold; empty: no fault.
    const char* fault;
};

class CornerRule : public RaceFixture, public ::testing::WithParamInterface<CornerCase> {};

} // namespace

// The roadster's fastest race lets go before both ends of an oval; held through either end on its second
// lap it flies off there, so both are too fast at racing speed. When both ends are alike (the same radius
// after the same straight) one moment to let go fits the lap and the rule fails, naming the corners; a boost
// straight before one end asks for an earlier lift there and the rule holds.
TEST_P(CornerRule, TwoKindsOfTooFastCornerAtRacingSpeed) {
    const CornerCase& c = GetParam();
    RaceTrack race(layoutOfWords(c.shape), 3, 1);
    tools::CutRacer racer(race.track);
    ASSERT_TRUE(racer.ready());
    const tools::FastestRace fastest = tools::searchFastest(race.track, {}, 120'000);
    ASSERT_TRUE(fastest.run.finished);
    const tools::TooFast corners = tools::racingCorners(race.track, racer.tiles(), fastest.toggles);
    EXPECT_EQ(corners.lap, 1) << "judged on the second lap, at racing speed";
    ASSERT_EQ(corners.tooFast().size(), 2u) << "both ends of the oval are too fast at full throttle";
    const std::vector<std::string> faults = tools::cornerFaults("track 7", corners);
    if (std::string(c.fault).empty()) {
        EXPECT_TRUE(faults.empty()) << faults.front();
        EXPECT_EQ(corners.kinds(), 2);
    } else {
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
        EXPECT_EQ(faults[0].rfind("track 7: ", 0), 0u) << faults[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ovals, CornerRule,
    ::testing::Values(CornerCase{"AlikeEnds", "F S S R2 R2 S X S R2 R2",
                                 "alike, R2 R2 (pieces 3-4) after 6 cells; R2 R2 (pieces 8-9) after 6 cells"},
                      CornerCase{"BoostBeforeOneEnd", "F S B R2 R2 S X S R2 R2", ""}),
    [](const ::testing::TestParamInfo<CornerCase>& INFO) { return std::string(INFO.param.name); });

// Corners are runs of curves turning one way, told apart by radius, approach and what lies on it; a crash
// on the straight after a corner belongs to that corner.
namespace {
class Corners : public RaceFixture {};
} // namespace

TEST_F(Corners, RunsOfCurvesWithTheirApproach) {
    RaceTrack race(layoutOfWords("F S s R3 B R2 X s S R3 S R2"), 3, 4);
    tools::CutRacer racer(race.track);
    ASSERT_TRUE(racer.ready());
    const std::vector<tools::Corner> corners = tools::cornersOf(racer.tiles());
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[0].pieces, "R3");
    EXPECT_EQ(corners[0].approachCells, 5); // F S s, after the last R2
    EXPECT_EQ(corners[1].text(), "R2 (piece 5) after 2 cells with a boost");
    EXPECT_NE(corners[1].kind(), corners[3].kind());
    EXPECT_EQ(tools::cornerOf(corners, 6, 12), 1) << "the lane change after the boosted R2";
    EXPECT_EQ(tools::cornerOf(corners, 1, 12), 3) << "the start straight after the last R2";
}

struct TrendCase {
    const char* name;
    std::vector<tools::PackFigure> figures;
    const char* fault;
};

class TrendRule : public ::testing::TestWithParam<TrendCase> {};

namespace {
// A pack of eight tracks whose figures run from FIRST by STEP.
std::vector<tools::PackFigure> pack(int PACK, double FIRST, double STEP) {
    std::vector<tools::PackFigure> out;
    for (int i = 0; i < 8; ++i)
        out.push_back({PACK * 100 + i, FIRST + STEP * i});
    return out;
}
std::vector<tools::PackFigure> joined(std::vector<std::vector<tools::PackFigure>> PACKS) {
    std::vector<tools::PackFigure> out;
    for (auto& p : PACKS)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
} // namespace

// Difficulty grows along each pack and along the chain of ordinary packs; a special pack is not easier than
// the first.
TEST_P(TrendRule, DifficultyGrows) {
    const TrendCase& c = GetParam();
    const std::vector<std::string> faults = tools::trendFaults(c.figures);
    std::string all;
    for (const auto& f : faults)
        all += f + "\n";
    if (std::string(c.fault).empty())
        EXPECT_TRUE(faults.empty()) << all;
    else
        EXPECT_NE(all.find(c.fault), std::string::npos) << all;
}

INSTANTIATE_TEST_SUITE_P(
    Packs, TrendRule,
    ::testing::Values(TrendCase{"Growing", joined({pack(0, 2, 1), pack(1, 3, 1), pack(9, 4, 0.5)}), ""},
                      TrendCase{
                          "PackGetsEasier", joined({pack(0, 2, 1), pack(1, 9, -1)}),
                          "pack 1 does not get harder: its difficulty's slope over the places is -1.0 a "
                          "track"},
                      TrendCase{"LateTrackEasy",
                                {{0, 3}, {1, 4}, {2, 5}, {3, 6}, {4, 7}, {5, 8}, {6, 9}, {7, 10}, {8, 3}},
                                "pack 0: track 8 near its end has difficulty 3.0, under its first 3 tracks' "
                                "mean 4.0"},
                      TrendCase{"ChainFallsALittle", joined({pack(0, 2, 1), pack(1, 2, 0.9)}),
                                "pack 1 is easier than pack 0: mean difficulty 5.15 against 5.50"},
                      TrendCase{"SpecialPackEasier", joined({pack(0, 4, 1), pack(5, 2, 1)}),
                                "pack 5 is easier than pack 0: mean difficulty 5.50 against 7.50"}),
    [](const ::testing::TestParamInfo<TrendCase>& INFO) { return std::string(INFO.param.name); });
