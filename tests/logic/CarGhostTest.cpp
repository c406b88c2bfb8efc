/*
 * Checks how recorded frame numbers become throttle changes, and which ghost and pattern texts are
 * accepted. A ghost starts released and each number flips its throttle once, so the tests compare
 * the steps in which a flip is seen.
 */
#include "logic/CarGhost.h"
#include "logic/ThrottlePattern.h"
#include "support/RaceFixture.h"

#include <gtest/gtest.h>

class CarGhostTest : public RaceFixture {};

TEST_F(CarGhostTest, ReplaysOneFrameAStepStartingReleased) {
    struct Case {
        const char* name;
        std::optional<std::vector<int>> frames;
        std::vector<int> changesInSteps; // the steps in which the ghost's throttle flips
    };
    // Frame f is due in step f + 1, and a step takes one frame at most. For 0,0,3,3 the second 0
    // waits until step 2, and the second 3 moves from step 4 to step 5.
    const Case cases[] = {
        {"press, release, press, release", std::vector<int>{0, 100, 160, 400}, {1, 101, 161, 401}},
        {"no record: held all race", std::nullopt, {1}},
        {"two frames due at once: the second a step later", std::vector<int>{0, 0, 3, 3}, {1, 2, 4, 5}},
        {"no frames: never pressed", std::vector<int>{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaceTrack race(layoutOfWords(OVAL_WORDS));
        auto sim = race.make();
        // A null pointer means no record and holds the throttle, while an empty list never presses
        // it.
        sim->carOpp->ai(std::make_unique<CarGhost>(c.frames ? &*c.frames : nullptr));
        sim->beginRace(); // starts the ghost
        std::vector<int> changes;
        bool was = false;
        for (int step = 1; step <= 450; ++step) {
            sim->step(false);
            if (sim->carOpp->acceleration() != was) changes.push_back(step);
            was = sim->carOpp->acceleration();
        }
        EXPECT_EQ(changes, c.changesInSteps);
    }
}

TEST_F(CarGhostTest, GhostTextsAndThrottlePatternsAreReadStrictly) {
    struct Case {
        const char* text;
        std::optional<std::vector<int>> frames;
    };
    const Case ghosts[] = {
        {"0,100,160,400", std::vector<int>{0, 100, 160, 400}},
        {" 0 , 12 ,12", std::vector<int>{0, 12, 12}},
        {"", std::vector<int>{}},
        {"0,,5", std::nullopt},
        {"0,1x", std::nullopt},
        {"0,-3", std::nullopt},
        {"10,5", std::nullopt},
        {"99999999999", std::nullopt},
        {"{\"a\":1}", std::nullopt},
    };
    // Equal neighbours such as 12,12 pass, but falling numbers don't. An empty text is a valid
    // empty list, not a failure.
    for (const Case& c : ghosts)
        EXPECT_EQ(CarGhost::parseFrames(c.text), c.frames) << c.text;
    EXPECT_TRUE(logged("is not a ghost frame"));

    struct Pattern {
        const char* text;
        std::vector<bool> first; // held in the steps of frames 0, 1, 2, ...
    };
    const Pattern patterns[] = {
        {"hold", {true, true, true}},
        {"off", {false, false, false}},
        {"2/1", {true, true, false, true, true, false}},
        {"0,2,3", {true, true, false, true, true}},
    };
    // 2/1 repeats two steps held and one released; 0,2,3 flips at each listed frame and then stays
    // held.
    for (const Pattern& p : patterns) {
        auto pattern = ThrottlePattern::parse(p.text);
        ASSERT_TRUE(pattern) << p.text;
        for (size_t f = 0; f < p.first.size(); ++f)
            EXPECT_EQ(pattern->at(static_cast<int>(f)), p.first[f]) << p.text << " frame " << f;
    }
    for (const char* bad : {"fast", "0/0", "3/", "", "5,2"})
        EXPECT_FALSE(ThrottlePattern::parse(bad)) << bad;
}
