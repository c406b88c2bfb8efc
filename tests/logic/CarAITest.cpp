/*
 * Tests the opponent driver, whose throttle alternates between on and off lengths held for each
 * pair of neighbouring track pieces, and the tuner that searches those lengths for a race close to
 * a target time. The random source, running flag, output folder, file number and fast mode are
 * static, so a test's changes would reach the next one if TearDown did not put them back. In the
 * tuning tests the order matters: the target time and the seed are set before the tuner races, and
 * its result files go to a folder of the test's own, which is deleted at the end.
 */
#include "logic/CarAI.h"
#include "logic/CarAITuner.h"
#include "logic/HeadlessRace.h"
#include "logic/SimCar.h"
#include "race/ToolTune.h"
#include "support/RaceFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <sstream>

namespace {

// Hands out the listed draws, then 0.5; counts what was asked.
struct ScriptedRandom {
    // Shared with the installed generator, so a later install swaps the draws in place and the
    // generator stays valid even after this struct is gone.
    std::shared_ptr<std::deque<double>> draws = std::make_shared<std::deque<double>>();
    std::shared_ptr<int> asked = std::make_shared<int>(0);
    void install(std::initializer_list<double> LIST) {
        draws->assign(LIST);
        *asked = 0;
        // The count goes up before the list is looked at, so draws answered with the fallback 0.5
        // are counted too.
        CarAI::setRandom([d = draws, a = asked] {
            ++*a;
            if (d->empty()) return 0.5;
            const double v = d->front();
            d->pop_front();
            return v;
        });
    }
};

// Gives track TRACK the total time TIME (ms) for every trophy target.
void targetTime(TrackData& TRACK, int TIME) {
    // Only the last lap gets a time: with 2 laps and 13000 ms each list becomes 0, 13000. The
    // track needs at least one lap, as laps - 1 is cast to an unsigned size.
    for (auto* list : {&TRACK.lapTimes1, &TRACK.lapTimes2, &TRACK.lapTimes3})
        *list = std::vector<int>(static_cast<size_t>(TRACK.laps - 1), 0), list->push_back(TIME);
}

std::filesystem::path freshFolder(const std::string& NAME) {
    // The name separates the tests of one process and the process id separates test processes
    // running at the same time. Removing the folder first clears what an aborted run with the same
    // id may have left, which would otherwise be counted as new output.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("skidloop-carai-" + NAME + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string readAll(const std::filesystem::path& FOLDER, const std::string& PREFIX) {
    std::string text;
    // Joins the files whose names start with PREFIX. Directory order is unspecified, so callers
    // may rely on the order of lines within a file but not on the order of the files.
    for (const auto& entry : std::filesystem::directory_iterator(FOLDER))
        if (entry.path().filename().string().rfind(PREFIX, 0) == 0) text += readText(entry.path().string());
    return text;
}

} // namespace

class CarAITest : public RaceFixture {
protected:
    // Runs after a failed assertion too, so the static state is put back even when a test stops
    // halfway.
    void TearDown() override {
        Simulation::USE_FAST_SIM = false;
        CarAI::RUNNING = false;
        CarAI::OUTPUT_FOLDER.clear();
        CarAI::setRandom(nullptr);
        CarAI::resetFileNumber();
        RaceFixture::TearDown();
    }
    // The opponent's throttle after each of the first STEPS steps, as '1' and '0', with every pair of the
    // track given ON and OFF.
    static std::string throttleSteps(Simulation& SIM, int ON, int OFF, int STEPS) {
        SIM.targetCups(1);
        // beginRace sets up the driving data, so the lengths are overwritten after it and before
        // the first step; set earlier, they would not be the ones driven.
        SIM.beginRace();
        auto* driver = dynamic_cast<CarAI*>(SIM.carOpp->ai());
        for (auto& p : driver->data->params)
            p.on = ON, p.off = OFF;
        std::string steps;
        for (int i = 0; i < STEPS; ++i) {
            SIM.step(false);
            steps += SIM.carOpp->acceleration() ? '1' : '0';
        }
        return steps;
    }
};

// One simulation serves all cases, so this also shows that beginRace starts the phases afresh.
// With on 20 and off 5 the first press is in step 5, giving 4 zeros, while each later pause lasts
// the full 5 steps. The runs 4 + 20 + 5 + 20 + 5 + 6 make up the 60 steps.
TEST_F(CarAITest, PhasesRunTheirLengthsAndAnOffLengthOfZeroHoldsTheThrottle) {
    RaceTrack race(layoutOfWords(OVAL_WORDS));
    auto sim = race.make();
    auto runs = [](std::initializer_list<std::pair<char, int>> RUNS) {
        std::string s;
        for (auto [c, n] : RUNS)
            s += std::string(static_cast<size_t>(n), c);
        return s;
    };
    auto repeat = [](const std::string& TEXT, int N) {
        std::string s;
        for (int i = 0; i < N; ++i)
            s += TEXT;
        return s;
    };
    struct Case {
        int on, off;
        std::string expected;
    } cases[] = {
        // The first press comes in step max(1, off).
        {20, 5, runs({{'0', 4}, {'1', 20}, {'0', 5}, {'1', 20}, {'0', 5}, {'1', 6}})},
        {3, 2, "0" + repeat("11100", 11) + "1110"},
        {7, 0, runs({{'1', 60}})},
        {1, 0, runs({{'1', 60}})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(throttleSteps(*sim, c.on, c.off, 60), c.expected) << c.on << "/" << c.off;
}

TEST_F(CarAITest, RandomLengthsByTargetAndTheDefaultModifiers) {
    RaceTrack race(layoutOfWords(OVAL_WORDS));
    auto sim = race.make();
    CarAI::seedRandom(7);
    struct Case {
        int target, onMin, onMax, offMin, offMax;
    } cases[] = {{1, 10, 29, 0, 9}, {2, 20, 49, 0, 9}, {3, 15, 34, 0, 9}, {0, 1, 1, 0, 0}, {4, 1, 1, 0, 0}};
    // The low marks start above and the high marks below any expected length, so the first draw
    // sets both. 400 draws are plenty to meet both ends of the widest range, 30 values, and the
    // fixed seed keeps the outcome the same in each run. Targets outside 1 to 3 get the fixed
    // lengths 1 and 0.
    for (const Case& c : cases) {
        int onLow = 1000, onHigh = -1, offLow = 1000, offHigh = -1;
        for (int i = 0; i < 400; ++i) {
            const CarAI::Params p("k", c.target);
            onLow = std::min(onLow, p.on), onHigh = std::max(onHigh, p.on);
            offLow = std::min(offLow, p.off), offHigh = std::max(offHigh, p.off);
        }
        EXPECT_EQ(std::make_pair(onLow, onHigh), std::make_pair(c.onMin, c.onMax)) << c.target;
        EXPECT_EQ(std::make_pair(offLow, offHigh), std::make_pair(c.offMin, c.offMax)) << c.target;
    }
    // A track without driving data: one entry per distinct pair in track order, the handicap modifiers.
    sim->targetCups(2);
    // Before beginRace the driver answers with a neutral modifier of 0; the handicap values appear
    // only once the race has begun.
    auto* driver = sim->carOpp->ai();
    EXPECT_EQ(driver->carAngleOffMod(), 0);
    sim->beginRace();
    const auto& data = *dynamic_cast<CarAI*>(driver)->data;
    EXPECT_EQ(driver->carAngleOffMod(), -0.06);
    EXPECT_EQ(driver->carPowerMod(), -30);
    std::vector<std::string> keys;
    const auto& tiles = sim->tiles();
    // The modulo pairs the last tile with the first, since the track is a loop. A pair that comes
    // up again is not added twice, so the list keeps the order of first appearance that the
    // parameters must match.
    for (size_t i = 0; i < tiles.size(); ++i) {
        const std::string k = CarAI::key(*tiles[i], *tiles[(i + 1) % tiles.size()]);
        if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    }
    ASSERT_EQ(data.params.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(data.params[i].id, keys[i]);
}

TEST_F(CarAITest, DrivingDataIsReadBackAndBadEntriesAreLoggedAndSkipped) {
    RaceTrack race(layoutOfWords(OVAL_WORDS));
    auto sim = race.make();
    // init fills in one entry for each piece pair of this track. It comes before parse, which
    // changes the entries it finds by key and does not add unknown ones.
    CarAI::Result base(0, 2, 0);
    base.init(*sim);
    ASSERT_GE(base.params.size(), 2u);
    const std::string k0 = base.params[0].id, k1 = base.params[1].id;
    base.params[0].on = 33, base.params[0].off = 4;
    base.lapTimes = {100, 200};
    // dump, then build from it: the same lengths and modifiers.
    const std::string dumped = base.dump();
    EXPECT_EQ(dumped.rfind("{\"trackId\":0,\"trophyTarget\":2,\"lapTimes\":\"100,200\",\"params\":\"" + k0 +
                               ",33,4;",
                           0),
              0u)
        << dumped;
    CarAI::Result back(0, 2, 0);
    back.init(*sim);
    back.parse(dumped);
    back.lapTimes = base.lapTimes; // the converter's field, not the driver's
    EXPECT_EQ(back.dump(), dumped);

    struct Case {
        std::string json;
        int on0, off0;
        double angle, power;
        std::string logs;
    } cases[] = {
        {"{\"params\":\"" + k0 + ",9,3\",\"carAngleOffMod\":-0.1,\"carPowerMod\":-10}", 9, 3, -0.1, -10, ""},
        {"{\"params\":\"nope,9,3;" + k0 + ",8,2\",\"carAngleOffMod\":0,\"carPowerMod\":0}", 8, 2, 0, 0,
         "\"nope\" is not a piece pair"},
        {"{\"params\":\"" + k0 + ",x,3;" + k0 + ",1\",\"carAngleOffMod\":0,\"carPowerMod\":0}", 50, 50, 0, 0,
         "not a key and two whole numbers"},
        {"{\"params\":\"\",\"carPowerMod\":5}", 50, 50, -0.06, 5, "no number \"carAngleOffMod\""},
        {"{\"carAngleOffMod\":\"-0.1\",\"carPowerMod\":0}", 50, 50, -0.06, 0, "no \"params\" text"},
        {"[1,2]", 50, 50, -0.06, -30, "not an object"},
        {"not json", 50, 50, -0.06, -30, "not JSON"},
        {"null", 50, 50, -0.06, -30, ""},
    };
    // Each input starts from a fresh result and an empty log. The marker 50 lies outside the
    // random lengths of target 2 (on 20 to 49, off 0 to 9), so an entry that was left alone can be
    // told from one that was read or drawn again. No input names the second pair, so its 50 must
    // survive each time. An empty logs text means the log is not looked at.
    for (const Case& c : cases) {
        log.clear();
        CarAI::Result r(0, 2, 0);
        r.init(*sim);
        for (auto& p : r.params)
            p.on = 50, p.off = 50;
        r.parse(c.json);
        EXPECT_EQ(r.params[0].on, c.on0) << c.json;
        EXPECT_EQ(r.params[0].off, c.off0) << c.json;
        EXPECT_EQ(r.params[1].on, 50) << c.json;
        EXPECT_EQ(r.carAngleOffMod, c.angle) << c.json;
        EXPECT_EQ(r.carPowerMod, c.power) << c.json;
        if (!c.logs.empty()) {
            EXPECT_TRUE(logged(c.logs)) << c.json;
        }
    }
    // The answer points into the params vector itself, so it lasts only until that vector is
    // resized.
    EXPECT_EQ(base.getParam(k1), &base.params[1]);
    EXPECT_EQ(base.getParam("missing"), nullptr);
}

// The first draw decides whether to mutate and must be above the threshold; the next two give the
// changes. Scaling happens even without a mutation: 290 + 20 = 310 is over 300, so the lengths
// become 290 * 300 / 310 = 280 and 20 * 300 / 310 = 19, cut to whole numbers. For 3 and 400 the
// scaled on length is 2, and raising it to 5 afterwards leaves a sum of 302, so 300 bounds each
// length but not strictly their sum.
TEST_F(CarAITest, MutationKeepsItsBoundsAndScalesLongPhasesFirst) {
    ScriptedRandom random;
    const double top = 0.999999;
    struct Case {
        int on, off;
        std::initializer_list<double> draws;
        int wantOn, wantOff;
    } cases[] = {
        {20, 5, {0.8}, 20, 5},             // a draw of exactly 0.8 does not mutate
        {20, 5, {0.81, 0.5, 0.5}, 20, 5},  // +0.7 and 0 are cut away
        {20, 5, {0.9, top, top}, 24, 6},   // the largest steps
        {20, 5, {0.9, 0, 0}, 17, 3},       // the smallest
        {6, 0, {0.9, 0, 0}, 5, 0},         // on never under 5, off never under 0
        {290, 20, {0.1}, 280, 19},         // 310 scaled back to 300 first
        {3, 400, {0.1}, 5, 297},           // scaled, then on limited to 5
        {300, 0, {0.9, top, 0.5}, 300, 0}, // never above 300
    };
    for (const Case& c : cases) {
        random.install(c.draws);
        CarAI::Params from("k", 0), to("k", 0);
        from.on = c.on, from.off = c.off;
        to.evolveRandom(from, CarAI::MUTATE_ABOVE);
        EXPECT_EQ(std::make_pair(to.on, to.off), std::make_pair(c.wantOn, c.wantOff)) << c.on << "/" << c.off;
    }
    // Any lengths, many mutations: always within the bounds; a copy is exact and draws nothing.
    CarAI::seedRandom(11);
    CarAI::Params p("k", 0);
    for (int i = 0; i < 20000; ++i) {
        CarAI::Params from("k", 0);
        // Gives starting lengths from -100 to 599, well outside the bounds on both sides. The
        // threshold 0 in the call below makes practically every round mutate.
        from.on = static_cast<int>(CarAI::random() * 700) - 100;
        from.off = static_cast<int>(CarAI::random() * 700) - 100;
        p.evolveRandom(from, 0);
        ASSERT_TRUE(p.on >= 5 && p.on <= 300 && p.off >= 0 && p.off <= 300) << p.dump();
    }
    // Counting starts before the objects are built, so the zero checked below also covers their
    // construction with target 0.
    random.install({});
    CarAI::Result source(3, 1, 999), copy(0, 0, 0);
    source.params = {CarAI::Params("a", 0), CarAI::Params("b", 0)};
    // On 2 and off 400 are values a mutation would correct, so finding them unchanged in the copy
    // proves that copying applies no bounds. Time and crash belong to a race already driven, and
    // the copy starts with both at 0.
    source.params[0].on = 2, source.params[1].off = 400, source.time = 5, source.crash = 2;
    source.carPowerMod = 7;
    copy.evolveCopy(source);
    EXPECT_EQ(*random.asked, 0);
    EXPECT_EQ(copy.params[0].dump(), "a,2,0");
    EXPECT_EQ(copy.params[1].dump(), "b,1,400");
    EXPECT_EQ(std::make_tuple(copy.trackId, copy.trophyTarget, copy.trophyTime, copy.time, copy.crash),
              std::make_tuple(3, 1, 999, 0, 0));
    // The modifiers are the run's (CarAI::TUNER_POWER_MOD): copies keep them, the search never changes them.
    EXPECT_EQ(copy.carPowerMod, 7);
    CarAI::Result mutated(0, 0, 0);
    mutated.evolveRandom(source, 0);
    EXPECT_EQ(mutated.carPowerMod, 7);
}

// The seed fixes the race, so its time is the same whatever the target. A first race against a far
// target learns that time, and the target is then moved around it: for a race of 13200 ms, targets
// 13100 and 13300 count as found, 13099 and 13301 do not.
TEST_F(CarAITest, ARace100MsFromTheTargetIsFoundAnd101IsNot) {
    RaceTrack race(layoutOfWords(OVAL_WORDS), 2);
    const auto folder = freshFolder("found");
    CarAI::OUTPUT_FOLDER = folder;
    Simulation::USE_FAST_SIM = true;
    // The first tuning race of a seed, raced once to learn its time.
    auto firstRace = [&](int TARGET_MS, bool& FOUND) {
        targetTime(race.track, TARGET_MS);
        // Seeded before the simulation is made, so that no draw made for this race comes from an
        // earlier sequence.
        CarAI::seedRandom(5);
        auto sim = race.make();
        sim->targetCups(2);
        // The handler refers to the local sim, so it is removed before the simulation is destroyed
        // and the variable goes out of scope.
        auto lap = sim->signalLap.add([&sim](SimCar* CAR) { HeadlessRace::onLap(*sim, CAR); });
        CarAITuner::raceOpponent(*sim, HeadlessRace::MAX_FRAMES);
        auto* driver = dynamic_cast<CarAI*>(sim->carOpp->ai());
        FOUND = driver->found();
        // Copied out now because the driver is reached through the simulation, which is destroyed
        // before the return.
        const int time = driver->data->time;
        EXPECT_EQ(CarAI::RUNNING, !FOUND);
        // A find stops the tuning and leaves the iteration at 0, while a miss moves on to the next
        // one.
        EXPECT_EQ(driver->iteration(), FOUND ? 0 : 1);
        sim->signalLap.remove(lap);
        sim->destroy();
        return time;
    };
    bool found = false;
    const int time = firstRace(100000, found);
    ASSERT_FALSE(found);
    for (auto [target, want] :
         {std::pair{time - 100, true}, {time + 100, true}, {time - 101, false}, {time + 101, false}}) {
        EXPECT_EQ(firstRace(target, found), time);
        EXPECT_EQ(found, want) << target - time;
    }
    // Each find wrote its line: "DONE", the track, the milliseconds, the driving data.
    std::istringstream done(readAll(folder, "AI_done_"));
    std::string line;
    int lines = 0;
    while (std::getline(done, line)) {
        ++lines;
        EXPECT_EQ(line.rfind("DONE 0 ", 0), 0u) << line;
        EXPECT_NE(line.find("{\"trackId\":0,\"trophyTarget\":2,\"lapTimes\":"), std::string::npos) << line;
    }
    // Of the five races only the two exactly 100 ms off were finds, and a miss must not add a line
    // here.
    EXPECT_EQ(lines, 2);
    std::filesystem::remove_all(folder);
}

TEST_F(CarAITest, TheSameSeedTunesTheSameAndTheTunedDriverDrivesItsTimeInPlay) {
    RaceTrack race(layoutOfWords(OVAL_WORDS), 2);
    const auto folder = freshFolder("seed");
    CarAI::OUTPUT_FOLDER = folder;
    // A target a little slower than the random drivers' races, so that the tuner finds it over generations.
    const int target = 13000;
    targetTime(race.track, target);
    auto tune = [&](std::uint64_t SEED) {
        CarAI::seedRandom(SEED);
        // Random sequence and file number both start over, so the second run begins from the same
        // state as the first.
        CarAI::resetFileNumber();
        auto sim = race.make();
        const CarAITuner::Outcome outcome = CarAITuner::run(*sim, 1, 60);
        sim->destroy();
        return outcome;
    };
    // The first run is complete before the second starts, which matters because they share the
    // static random source.
    const auto a = tune(21), b = tune(21);
    ASSERT_TRUE(a.result && b.result);
    EXPECT_EQ(a.result->dump(), b.result->dump());
    EXPECT_EQ(a.races, b.races);
    EXPECT_TRUE(a.found) << a.result->dump();
    // The generations' best lines of both runs are the same (the same file number from the same seed).
    EXPECT_FALSE(readAll(folder, "AI_best_").empty());

    // In play, from its dumped data, the driver races exactly the tuned lap times, within 100 ms of the
    // target.
    Simulation::USE_FAST_SIM = false;
    race.track.aiData1 = a.result->dump();
    // Lap times count from the start of the race, so the last one is the total that is compared
    // with the target. They are joined with commas because the dump holds them as one text, not as
    // a JSON array.
    const std::vector<int> laps = tools::raceDriver(race.track, 1);
    std::string listed;
    for (size_t i = 0; i < laps.size(); ++i)
        listed += (i ? "," : "") + std::to_string(laps[i]);
    EXPECT_EQ(listed, nlohmann::json::parse(a.result->dump())["lapTimes"].get<std::string>());
    ASSERT_EQ(laps.size(), 2u);
    EXPECT_LE(std::abs(laps.back() - target), CarAI::FOUND_MS);
    std::filesystem::remove_all(folder);
}

// With a target of 1000 ms no race can be a find, so only the budget ends the run. There must
// still be a result, with times for both laps, and its line begins with BEST instead of DONE
// although it goes to a file with the same prefix.
TEST_F(CarAITest, ABudgetEndsTheTuningWithTheBestWholeRace) {
    RaceTrack race(layoutOfWords(OVAL_WORDS), 2);
    const auto folder = freshFolder("budget");
    CarAI::OUTPUT_FOLDER = folder;
    targetTime(race.track, 1000); // out of reach
    CarAI::seedRandom(3);
    auto sim = race.make();
    const CarAITuner::Outcome outcome = CarAITuner::run(*sim, 3, 0.05);
    ASSERT_TRUE(outcome.result);
    EXPECT_FALSE(outcome.found);
    EXPECT_FALSE(CarAI::RUNNING);
    EXPECT_EQ(outcome.result->lapTimes.size(), 2u);
    EXPECT_EQ(readAll(folder, "AI_done_").rfind("BEST 0 ", 0), 0u);
    sim->destroy();
    std::filesystem::remove_all(folder);
}
