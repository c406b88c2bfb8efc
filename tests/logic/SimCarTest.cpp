/*
 * Pins down how a race car behaves from step to step: lap signals, leaving the track, drive
 * build-up, the drift limit, standstill, ramps, engine pitch and the throttle record. A race is
 * built from a layout, the simulation supplies two cars, and a test then either steps the whole
 * simulation or places the bodies of one car and steps that car alone. Tuning is changed before
 * the race is built, while listeners and replacement drivers are added between make and beginRace.
 * Forces, speeds and angles go through Box2D floats, which is why many checks allow a small
 * tolerance.
 */
#include "logic/SimCar.h"
#include "logic/HeadlessRace.h"
#include "logic/Tile.h"
#include "support/RaceFixture.h"
#include "utils/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// A driver for the tests: holds the throttle while started and notes what it is told.
class NotingDriver : public ICarControl {
public:
    // Keeps a reference to the caller's list, so the list must outlive the simulation that owns
    // the driver. The tests declare it first for that reason.
    explicit NotingDriver(std::vector<std::string>& NOTES, bool OPPOSITE = false)
        : _notes(NOTES), _opposite(OPPOSITE) {}
    void targetCups(int) override {}
    double carAngleOffMod() const override { return 0; }
    double carPowerMod() const override { return 0; }
    bool oppositeLane() const override { return _opposite; }
    void stop() override { _notes.push_back("stop"); }
    void start() override {
        _notes.push_back("start");
        // Nothing in this driver ever releases the throttle, so one press at the start keeps the
        // car at full drive.
        if (car) car->acceleration(true);
    }
    void step(int) override { ++steps; }
    void crash() override { _notes.push_back("crash"); }
    void destroy() override { _notes.push_back("destroy"); }
    int steps = 0;

private:
    std::vector<std::string>& _notes;
    bool _opposite;
};

// Widens the float components before squaring, so the sum is formed in double precision.
double length(const b2Vec2& V) {
    return std::sqrt(static_cast<double>(V.x) * V.x + static_cast<double>(V.y) * V.y);
}

} // namespace

class SimCarTest : public RaceFixture {};

TEST_F(SimCarTest, LapsCountAtTheMiddleOfTheFirstPieceOnEitherLane) {
    std::vector<std::string> notes;
    RaceTrack race(layoutOfWords(OVAL_WORDS), 4);
    auto sim = race.make();
    // The driver asks for the opposite lane, which puts the opponent at N + 0.5 while the player
    // starts at 0.5.
    sim->carOpp->ai(std::make_unique<NotingDriver>(notes, true));
    const int N = static_cast<int>(sim->tiles().size());
    // Progress runs through the N pieces twice, once on each lane, before it repeats. The middle
    // of the first piece therefore lies at both 0.5 and N + 0.5.
    ASSERT_EQ(sim->path.numSegments(), 2 * N);

    // Which line each lap signal crossed, per car.
    std::vector<double> playerLines, oppLines;
    std::vector<std::pair<SimCar*, double>> signalled;
    // The progress noted here is still the one from before the move. After the step the car holds
    // the new value, so the line must lie between the two.
    sim->signalLap.add([&](SimCar* CAR) { signalled.push_back({CAR, CAR->progress}); });
    sim->beginRace();
    EXPECT_EQ(sim->car->progress, 0.5);
    EXPECT_EQ(sim->carOpp->progress, N + 0.5);
    sim->car->acceleration(true);
    // Stops after eight signals, four for each car if both lap alike. The limit of 3000 frames
    // ends the loop should a car get stuck.
    for (int frame = 0; frame < 3000 && playerLines.size() + oppLines.size() < 8; ++frame) {
        signalled.clear();
        sim->step(false);
        for (auto [car, from] : signalled) {
            // The half of the path the car is in after the step tells which of the two lines it
            // has just crossed.
            const double line = car->progress < N ? 0.5 : N + 0.5;
            EXPECT_LT(from, line);
            EXPECT_LE(line, car->progress);
            (car == sim->car.get() ? playerLines : oppLines).push_back(line);
        }
    }
    // The first lap of each car is a full lap away from its start, then the lines alternate.
    EXPECT_EQ(playerLines, (std::vector<double>{N + 0.5, 0.5, N + 0.5, 0.5}));
    EXPECT_EQ(oppLines, (std::vector<double>{0.5, N + 0.5, 0.5, N + 0.5}));
}

TEST_F(SimCarTest, AWayOffTheTrackLastsSeventyStepsWithoutDriveAndReturnsAtFullStrength) {
    tune(1, [](SimCarData& D) { D.angleOff = -1; }); // any drift throws the car off
    RecordingEffects effects;
    std::vector<std::string> events;
    RaceTrack race(layoutOfWords(OVAL_WORDS));
    auto sim = race.make();
    sim->carOpp->ai(std::make_unique<NotingDriver>(events));
    sim->signalOffTrack.add(
        [&](SimCar* CAR) { events.push_back(CAR == sim->car.get() ? "off player" : "off opp"); });
    sim->beginRace();
    sim->car->acceleration(true);
    const SimCarData& data = sim->car->data();
    for (int step = 1; step <= 141; ++step) {
        sim->step(false);
        SCOPED_TRACE("step " + std::to_string(step));
        // The car is thrown off in steps 1, 71 and 141. It is away for steps 1 to 69, on the track
        // again in step 70, and the next step throws it off anew because the limit of -1 still
        // holds.
        const int expectedCrashes = step < 71 ? 1 : step < 141 ? 2 : 3;
        EXPECT_EQ(sim->car->crashes, expectedCrashes);
        const bool away = (step >= 1 && step < 70) || (step >= 71 && step < 140) || step == 141;
        EXPECT_EQ(sim->car->onTrack(), !away);
        if (away) {
            EXPECT_EQ(length(sim->car->force()), 0);
        }
        // Back in the 70th step with the throttle held: full drive from standstill, the power ramp kept.
        if (step == 70 || step == 140) {
            EXPECT_NEAR(length(sim->car->force()), data.powerLow, 1e-3);
        }
    }
    // The player's car vibrates, plays the crash and tells the simulation; the driven car tells its driver.
    std::vector<std::string> calls = effects.calls;
    // Both cars crash three times, yet three vibrations are recorded and not six, so the
    // opponent's crashes cause none.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "vibrate"), 3);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "effect carout"), 3);
    EXPECT_EQ(std::count(events.begin(), events.end(), "off player"), 3);
    EXPECT_EQ(std::count(events.begin(), events.end(), "off opp"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "crash"), 3);
    EXPECT_EQ(sim->carOpp->crashes, 3);
}

TEST_F(SimCarTest, DriveRampsUpOverSixStepsAndFadesOverFiveAfterARelease) {
    tune(1, [](SimCarData& D) {
        D.powerLow = D.powerHigh = 120; // the same force at every speed
        D.angleOff = 10;
    });
    RaceTrack race(layoutOfWords(OVAL_WORDS));
    auto sim = race.make();
    sim->useAI(false);
    sim->beginRace();
    sim->car->acceleration(true);
    // Full force is 120 and each step changes it by a sixth, which is 20. It reaches 120 in step
    // 6, holds through step 10, drops to 100 in step 11 where the release falls, and is gone in
    // step 16.
    const double expected[] = {20, 40, 60, 80, 100, 120, 120, 120, 120, 120, 100, 80, 60, 40, 20, 0, 0};
    for (int step = 1; step <= 17; ++step) {
        // The release comes before the step, so step 11 is already the first one that fades.
        if (step == 11) {
            sim->car->acceleration(false);
            // The brake damping acts at once, while the drive still fades.
            EXPECT_FLOAT_EQ(sim->car->tail()->GetLinearDamping(),
                            static_cast<float>(sim->car->data().dampingTailUp));
        }
        sim->step(false);
        EXPECT_NEAR(length(sim->car->force()), expected[step - 1], 1e-3) << "step " << step;
        // The damp counter is the number of sixths in force: 1 in step 1, 6 at full drive and 0
        // once faded.
        EXPECT_EQ(sim->car->powerDamp(), static_cast<int>(expected[step - 1] / 20));
    }
    // No step follows this press, so the check shows that the driving damping also returns at
    // once.
    sim->car->acceleration(true);
    EXPECT_FLOAT_EQ(sim->car->tail()->GetLinearDamping(), static_cast<float>(sim->car->data().dampingTail));
}

TEST_F(SimCarTest, ADriftEqualToTheGripKeepsTheCarOnAndAnyLargerOneThrowsItOff) {
    // First a race that flies off somewhere, noting the drift of that step.
    auto firstCrash = [&](double* DRIFT) {
        // Each call builds a new race, so every run begins from the same start and differs only in
        // the grip set before it. The result is the step of the first crash, or -1 if there is
        // none within 1999 steps.
        RaceTrack race(layoutOfWords(OVAL_WORDS));
        auto sim = race.make();
        sim->useAI(false);
        sim->beginRace();
        sim->car->acceleration(true);
        for (int step = 1; step < 2000; ++step) {
            sim->step(false);
            if (sim->car->crashes > 0) {
                if (DRIFT) *DRIFT = std::fabs(sim->car->driftAngle());
                return step;
            }
        }
        return -1;
    };
    double drift = 0;
    const int step = firstCrash(&drift);
    ASSERT_GT(step, 0);
    ASSERT_GT(drift, GameData::getData(1).angleOff);

    // A lambda without captures can still read a static local. The value is assigned in its own
    // statement because a static initialiser would run only once.
    static double grip;
    grip = drift;
    tune(1, [](SimCarData& D) { D.angleOff = grip; });
    // With the limit exactly at the noted drift, that step must no longer throw the car off. It
    // may still crash later or not at all, so only the step number is ruled out.
    EXPECT_NE(firstCrash(nullptr), step);
    // The largest double below the noted drift. The earlier steps stayed within the smaller
    // shipped grip, so they hold here as well and the crash falls on the same step as before.
    grip = std::nextafter(drift, 0.0);
    tune(1, [](SimCarData& D) { D.angleOff = grip; });
    EXPECT_EQ(firstCrash(nullptr), step);
}

TEST_F(SimCarTest, DriftWrapsOnceIntoHalfATurnEitherWay) {
    RaceTrack race(layoutOfWords(OVAL_WORDS));
    auto sim = race.make();
    sim->useAI(false);
    for (double turn : {3.5, -3.5}) {
        sim->reset();
        SimCar& car = *sim->car;
        const b2Vec2 head = car.head()->GetPosition();
        // The tail is put one metre behind the head on an axis that differs from the track by the
        // given turn. A raw drift of 3.5 is more than half a turn and must come out as 3.5 -
        // 6.283, about -2.783.
        const double axis = car.trackAngle() - turn;
        car.tail()->SetTransform(
            b2Vec2(static_cast<float>(head.x - std::sin(axis)), static_cast<float>(head.y - std::cos(axis))),
            0);
        // Steps the car without a simulation step, so the bodies are judged where they were just
        // placed.
        car.step();
        const double wrapped = turn > 0 ? turn - 2 * std::numbers::pi : turn + 2 * std::numbers::pi;
        EXPECT_NEAR(car.driftAngle(), wrapped, 1e-5) << turn;
        EXPECT_FALSE(car.onTrack()) << turn; // 2.78 rad is beyond any grip
    }
}

TEST_F(SimCarTest, BelowFiveCentimetresASecondTheCarStandsStill) {
    RaceTrack race(layoutOfWords(OVAL_WORDS));
    auto sim = race.make();
    sim->useAI(false);
    for (double speed : {0.04, 0.06}) {
        sim->reset();
        SimCar& car = *sim->car;
        const double w = car.trackAngle();
        // The velocity points along the track, so the car's speed should equal the given one. At
        // 0.04 it counts as 0 and progress stays at exactly 0.5; at 0.06 the speed is kept and the
        // car moves on.
        car.head()->SetLinearVelocity(
            b2Vec2(static_cast<float>(std::sin(w) * speed), static_cast<float>(std::cos(w) * speed)));
        car.step();
        const double expected = speed < 0.05 ? 0 : speed;
        EXPECT_NEAR(car.speed(), expected, 1e-6) << speed;
        EXPECT_EQ(car.progress == 0.5, speed < 0.05) << speed;
    }
}

TEST_F(SimCarTest, RampsKeepTheBoostTheyWereEnteredWith) {
    RaceTrack race(layoutOfWords("F B U R2 R2 S D R2 R2"));
    auto sim = race.make();
    sim->useAI(false);
    sim->beginRace();
    sim->car->acceleration(true);
    const int boost = toInt32(sim->car->data().boostBoost);
    // With a boost of zero, a ramp entered from a boost piece could not be told from a plain one.
    ASSERT_GT(boost, 0);
    int previous = 0;
    bool boostedRamp = false, plainRamp = false;
    for (int step = 0; step < 1500; ++step) {
        sim->step(false);
        const std::string& piece = sim->car->tileCurrent->dataId;
        const int bonus = sim->car->bonusPower();
        // Pieces $07 and $08 give the boost, ramps $17 and $18 carry over the bonus of the step
        // before, and everything else sets it to zero. A ramp after a boost piece thus keeps the
        // boost to its end, while one after a plain piece stays at zero.
        if (piece == "$07" || piece == "$08") {
            EXPECT_EQ(bonus, boost);
        } else if (piece == "$17" || piece == "$18") {
            EXPECT_EQ(bonus, previous);
            (bonus ? boostedRamp : plainRamp) = true;
        } else {
            EXPECT_EQ(bonus, 0);
        }
        previous = bonus;
    }
    // Both kinds of ramp must have been driven over, or the equality above would have shown only
    // half the rule.
    EXPECT_TRUE(boostedRamp);
    EXPECT_TRUE(plainRamp);
}

TEST_F(SimCarTest, EnginePitchGoesOutInHundredthsOnChangesOfTwoAndBeyondOne) {
    struct Case {
        int mode;
        const char* sounds;
        bool sent;
    };
    for (const Case& c : {Case{2, "SKID|PITCH", true}, Case{1, "PITCH", true}, Case{0, "SKID|PITCH", false},
                          Case{2, "SKID", false}}) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.sounds);
        RecordingEffects effects;
        effects.mode = c.mode;
        RaceTrack race(readText(SKIDLOOP_FIXTURES "/race/golden.json"), 1, 19, c.sounds); // the sail: 10 m/s
        auto sim = race.make();
        sim->useAI(false);
        HeadlessRace::run(*sim, ThrottlePattern::toggles({0}));
        // This resets the pointer and so destroys the simulation before the recorded effects are
        // read; sim->reset() would only put the race back to its start.
        sim.reset();
        EXPECT_EQ(!effects.pitches.empty(), c.sent);
        if (!c.sent) continue;
        double last = 0, highest = 0;
        for (double p : effects.pitches) {
            // The first pitch is measured against 0 and each later one against the last that was
            // sent, so small changes add up until they reach two hundredths.
            EXPECT_GE(std::fabs(p - last), 0.02);
            EXPECT_NEAR(p * 100, roundHalfUp(p * 100), 1e-9);
            last = p;
            highest = std::max(highest, p);
        }
        EXPECT_GT(highest, 1);
        // Skid volume depends on SKID in the sound list, so the case with PITCH alone sends
        // pitches but no volumes.
        EXPECT_EQ(!effects.volumes.empty(), std::string(c.sounds).find("SKID") != std::string::npos);
    }
}

TEST_F(SimCarTest, GhostListsEachChangeOfTheThrottleAndTheFinishRelease) {
    RaceTrack race(layoutOfWords(OVAL_WORDS));
    auto sim = race.make();
    sim->useAI(false);
    int signalled = 0;
    sim->car->signalAcceleration.add([&] { ++signalled; });
    sim->beginRace();
    SimCar& car = *sim->car;
    car.acceleration(true);
    // Repeats are signalled but not recorded. The six signals are two presses, two releases, the
    // third press and the release at the finish, while the record keeps only the four real
    // changes.
    car.acceleration(true); // a second press
    for (int i = 0; i < 100; ++i)
        sim->step(false);
    car.acceleration(false);
    car.acceleration(false); // a pause while released
    for (int i = 0; i < 60; ++i)
        sim->step(false);
    car.acceleration(true);
    for (int i = 0; i < 240; ++i)
        sim->step(false);
    sim->endRace();
    // The frames are sums of the loops above: 100, then 100 + 60, then 160 + 240 for the release
    // made by endRace.
    EXPECT_EQ(car.ghostData, (std::vector<int>{0, 100, 160, 400}));
    EXPECT_EQ(signalled, 6);
    // The logged list has three entries: the release at the finish, 400, is in ghostData but not
    // in this line.
    EXPECT_TRUE(logged("GHOST DATA 3 0,100,160"));
    // The opponent's car never records.
    EXPECT_TRUE(sim->carOpp->ghostData.empty());
}

TEST_F(SimCarTest, TheJointHoldsTheTailAMetreBehindAndTheBoxIsOneMetreSquare) {
    RaceTrack race(readText(SKIDLOOP_FIXTURES "/race/golden.json"));
    auto sim = race.make();
    sim->useAI(false);
    const SimCarData& data = sim->car->data();
    // The box covers one square metre, so its mass equals its density. The tail is a disc of 16 px
    // radius at 30 px to the metre, or 0.533 m, with an area of about 0.894.
    EXPECT_NEAR(sim->car->head()->GetMass(), data.densityHead, 1e-5);
    EXPECT_NEAR(sim->car->tail()->GetMass(), data.densityTail * std::numbers::pi * (16 / 30.0) * (16 / 30.0),
                1e-5);
    double worst = 0;
    int steps = 0;
    HeadlessRace::run(*sim, ThrottlePattern::toggles({0}), HeadlessRace::MAX_FRAMES,
                      [&](const Simulation& SIM) {
                          if (++steps == 1)
                              return; // the first world step pulls the tail out from 20 px to the joint's 30
                          b2Vec2 d = SIM.car->head()->GetPosition() - SIM.car->tail()->GetPosition();
                          worst = std::max(worst, std::fabs(length(d) - 1));
                      });
    EXPECT_LT(worst, 0.02);
}
