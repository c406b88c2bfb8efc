/*
 * Follows a simulation through its life: the ready and running flags, the camera, the opponent's
 * driver and the layouts it refuses. The tests call reset, beginRace, step and endRace in various
 * orders and read the public fields after each call. The argument of step chooses between the idle
 * tour and everything else, and the running state then decides whether the camera sticks to the
 * car or eases towards it. A driver that writes its calls into a list shows what reaches the
 * opponent and in which order.
 */
#include "logic/Simulation.h"
#include "logic/CarGhost.h"
#include "support/RaceFixture.h"

#include <gtest/gtest.h>

namespace {

// Notes what the simulation asks of the opponent's driver.
class NotingDriver : public ICarControl {
public:
    // The list is only referenced, so it must outlive the driver, whose last entry is the destroy
    // call.
    explicit NotingDriver(std::vector<std::string>& NOTES) : _notes(NOTES) {}
    void targetCups(int) override {}
    double carAngleOffMod() const override { return 0; }
    double carPowerMod() const override { return 0; }
    bool oppositeLane() const override { return true; }
    void stop() override { _notes.push_back("stop"); }
    void start() override { _notes.push_back("start"); }
    void step(int) override { _notes.push_back("step"); }
    void crash() override {}
    void destroy() override { _notes.push_back("destroy"); }

private:
    std::vector<std::string>& _notes;
};

} // namespace

class SimulationTest : public RaceFixture {};

TEST_F(SimulationTest, MovesThroughBuiltReadyRacingAndFinished) {
    RaceTrack race(layoutOfWords(OVAL_WORDS));
    auto sim = race.make();
    sim->targetCups(1);
    struct State {
        const char* after;
        std::function<void()> call;
        bool ready, running;
    };
    // The rows run in order on one simulation, so each call starts from the state the row above
    // left behind. Reordering them would change what is tested.
    const State states[] = {
        {"construction", [] {}, false, false},
        {"reset", [&] { sim->reset(); }, true, false},
        {"beginRace", [&] { sim->beginRace(); }, false, true},
        {"a step", [&] { sim->step(false); }, false, true},
        {"endRace", [&] { sim->endRace(); }, false, false},
        {"a step after the finish", [&] { sim->step(false); }, false, false},
        {"beginRace without reset", [&] { sim->beginRace(); }, false, true},
        {"reset while racing", [&] { sim->reset(); }, true, false},
    };
    for (const State& s : states) {
        s.call();
        EXPECT_EQ(sim->ready, s.ready) << s.after;
        EXPECT_EQ(sim->running, s.running) << s.after;
        // The car has a running flag of its own, which must change together with the one of the
        // simulation.
        EXPECT_EQ(sim->car->running(), s.running) << s.after;
    }
    // beginRace resets first: a second race starts from the line with nothing counted.
    sim->beginRace();
    EXPECT_EQ(sim->car->progress, 0.5);
    EXPECT_EQ(sim->car->runningFrames, 0);
}

TEST_F(SimulationTest, CameraFollowsWhileRacingEasesAfterwardsAndToursWhenIdle) {
    RaceTrack race(layoutOfWords(OVAL_WORDS));
    auto sim = race.make();
    sim->useAI(false);
    sim->beginRace();
    sim->car->acceleration(true);
    for (int i = 0; i < 120; ++i) {
        sim->step(false);
        // Exact equality: during the race the camera takes the car's position over without easing,
        // and w stays 0.
        ASSERT_EQ(sim->cameraPos->x, sim->car->position->x);
        ASSERT_EQ(sim->cameraPos->y, sim->car->position->y);
        ASSERT_EQ(sim->cameraPos->w, 0);
    }
    sim->endRace();
    for (int i = 0; i < 3; ++i) {
        const double x = sim->cameraPos->x, y = sim->cameraPos->y;
        sim->step(false);
        // The old camera position is read before the step and the car's after it, so the easing
        // must aim at where the car has just moved. With the car at rest, a gap of 100 would
        // shrink to 83, then to about 69 and 57.
        EXPECT_EQ(sim->cameraPos->x, x + (sim->car->position->x - x) * 0.17);
        EXPECT_EQ(sim->cameraPos->y, y + (sim->car->position->y - y) * 0.17);
    }
    EXPECT_NE(sim->cameraPos->x, sim->car->position->x); // still closing the gap

    // The first idle step jumps onto the rail point where the car's step left it, drawn with its height.
    sim->step(true);
    const double progress = sim->car->progress;
    Vect rail;
    // A distance of 0 yields the rail point at the given progress itself.
    sim->path.getVectorAtNext(progress, 0, rail);
    const Matrix& m = sim->worldTransform;
    EXPECT_EQ(sim->progressIdle, progress);
    EXPECT_EQ(sim->cameraPos->x, m.a * rail.x + m.c * rail.y + m.tx);
    // The height is taken off after the transform, so a raised point is drawn further up by its
    // full height, whatever the matrix does.
    EXPECT_EQ(sim->cameraPos->y, m.b * rail.x + m.d * rail.y + m.ty - rail.z);
    EXPECT_EQ(sim->cameraPos->w, 1);
    // Then the tour point runs 5 world pixels a step and the camera follows it by half a percent.
    for (int i = 0; i < 3; ++i) {
        const double x = sim->cameraPos->x, y = sim->cameraPos->y, before = sim->progressIdle;
        // The expected tour point is worked out before the step, from the same starting progress,
        // and leaves the camera's target in rail.
        const double next = sim->path.getVectorAtNext(before, 5, rail);
        sim->step(true);
        EXPECT_EQ(sim->progressIdle, next);
        // Half a percent of the gap is closed in each step, so a target 200 pixels away draws the
        // camera 1 pixel closer.
        EXPECT_EQ(sim->cameraPos->x, x + (m.a * rail.x + m.c * rail.y + m.tx - x) * 0.005);
        EXPECT_EQ(sim->cameraPos->y, y + (m.b * rail.x + m.d * rail.y + m.ty - rail.z - y) * 0.005);
    }
    // A step that is neither idle nor racing leaves the tour where it was.
    const double touring = sim->progressIdle;
    sim->step(false);
    EXPECT_EQ(sim->progressIdle, touring);
    // The w of 1 set by the tour also survives this step; during the race it was 0.
    EXPECT_EQ(sim->cameraPos->w, 1);
}

TEST_F(SimulationTest, OpponentDriversAreReplacedAndAnOpponentLeftOutIsOnlyEnded) {
    std::vector<std::string> notes;
    RaceTrack race(layoutOfWords(OVAL_WORDS));
    auto sim = race.make();
    sim->carOpp->ai(std::make_unique<NotingDriver>(notes));
    sim->targetCups(4); // no record: a ghost of no frames
    // Choosing a new opponent ends the old driver first, and the list shows that it was told
    // exactly once.
    EXPECT_EQ(notes, (std::vector<std::string>{"destroy"}));
    ASSERT_TRUE(dynamic_cast<CarGhost*>(sim->carOpp->ai()));
    EXPECT_TRUE(logged("NO DATA: 0"));
    EXPECT_FALSE(sim->carOpp->ai()->oppositeLane());
    // A damaged record ghost falls back the same way.
    log.clear();
    // The second frame lies before the first, so the list breaks its order and the ghost is left
    // with no frames.
    race.track.setGhostData("300,120,-4");
    sim->targetCups(4);
    EXPECT_TRUE(logged("not in race order"));
    EXPECT_TRUE(logged("NO DATA: 0"));
    sim->targetCups(2);
    EXPECT_TRUE(sim->carOpp->ai()->oppositeLane());
    // A driver chosen by the simulation gets a pointer back to it.
    EXPECT_EQ(sim->carOpp->ai()->sim, sim.get());

    notes.clear();
    sim->carOpp->ai(std::make_unique<NotingDriver>(notes));
    sim->useAI(false);
    sim->beginRace();
    for (int i = 0; i < 30; ++i)
        sim->step(false);
    EXPECT_EQ(sim->carOpp->progress, 0.5); // never reset onto its lane
    EXPECT_EQ(sim->carOpp->runningFrames, 0);
    EXPECT_TRUE(notes.empty());
    sim->endRace();
    // Although the opponent never started or stepped, the end of the race still stops its driver,
    // and destroy later adds its own call without a second stop.
    EXPECT_EQ(notes, (std::vector<std::string>{"stop"}));
    sim->destroy();
    EXPECT_EQ(notes, (std::vector<std::string>{"stop", "destroy"}));

    // Taking part, the driver starts after both cars began and steps with every step.
    notes.clear();
    auto again = race.make();
    again->carOpp->ai(std::make_unique<NotingDriver>(notes));
    again->beginRace();
    again->step(false);
    again->step(false);
    EXPECT_EQ(notes, (std::vector<std::string>{"start", "step", "step"}));
    // This driver asks for the opposite lane, which is the second half of the path, so its
    // progress lies beyond the number of pieces.
    EXPECT_EQ(again->carOpp->progress > again->tiles().size(), true);
}

TEST_F(SimulationTest, LayoutsThatCannotMakeARaceMakeNoSimulation) {
    struct Case {
        const char* name;
        // An empty optional means that there is no layout at all, as opposed to a text that cannot
        // be used.
        std::optional<std::string> data;
        const char* reason;
    };
    const Case cases[] = {
        {"no layout", std::nullopt, "no layout"},
        {"not JSON", std::string("{\"width\": 3, \"tiles\": ["), "not JSON"},
        {"one road piece", std::string(R"({"width":2,"tiles":[[{"id":"$02","track":1}],[]]})"),
         "fewer than two"},
        {"no road", std::string(R"({"width":2,"tiles":[[{"id":"tree"}],[]]})"), "fewer than two"},
        {"no width", std::string(R"({"width":0,"tiles":[]})"), "no width"},
        {"an unknown piece",
         std::string(R"({"width":2,"tiles":[[{"id":"$02","track":1}],[{"id":"$99","track":2}]]})"),
         "unknown editor id"},
    };
    for (const Case& c : cases) {
        RaceTrack race("");
        // The layout is replaced after the track is built, because the constructor is given a
        // string and the first case needs none.
        race.track.data = c.data;
        std::string error;
        // A refusal is an empty result with the reason written to the string. Only a part of the
        // message is compared, so the wording around it may change.
        EXPECT_FALSE(Simulation::make(&race.track, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    // A missing track is refused too, and the call works without a place for the reason.
    EXPECT_FALSE(Simulation::make(nullptr));
    // Nothing of a failed race keeps listening to the tuning table.
    GameData::setData(shippedRecords());
}
