#pragma once
#include "logic/BezierTool.h"
#include "logic/Matrix.h"
#include "logic/SimCar.h"
#include "logic/Tile.h"
#include "logic/Vect.h"
#include "utils/Signal.h"

#include <box2d/box2d.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

class TrackData;

// One race on one track: the physics world of both cars, the player's car and the opponent's, the road
// pieces and their rail path, the world transform to screen pixels, the camera point, and the lap and
// off-track signals. One step is one frame at 60 per second; it draws nothing.
class Simulation {
public:
    // Developer switch for unattended tuning races of the computer driver; nothing in the game sets it.
    static bool USE_FAST_SIM;
    static int TROPHY_TARGET;

    // The race of TRACK (its data filled with the layout), or null, logged, when the layout cannot make
    // one: no data, not JSON, or what the track parse refuses.
    static std::unique_ptr<Simulation> make(TrackData* TRACK, std::string* ERROR = nullptr);

    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;
    ~Simulation();

    nlohmann::json& raceData() { return _raceData; }
    const std::vector<std::unique_ptr<Tile>>& tiles() const { return _tiles; }
    TrackData* track() const { return _track; }

    // Declared before the cars, so that it outlives their bodies.
    std::unique_ptr<b2World> simBox;
    std::unique_ptr<SimCar> car;
    std::unique_ptr<SimCar> carOpp;
    // Progress of the idle camera tour; -1 while none is under way.
    double progressIdle = -1;
    BezierTool path;
    bool ready = false;
    bool running = false;
    Signal<SimCar*> signalLap;
    Signal<SimCar*> signalOffTrack;
    // Screen pixels; w is 1 once an idle tour has placed the camera, 0 while it follows the car.
    Vect* cameraPos;
    Matrix worldTransform;
    Vect* tempVector;

    // 1 to 3: a computer driver for that trophy target; 4: the ghost of the player's record.
    void targetCups(int N);
    void useAI(bool FLAG) { _useAI = FLAG; }
    bool opponentTakesPart() const { return _useAI && carOpp; }

    void reset();
    void beginRace();
    void endRace();
    // IDLE: the race screen's long wait outside a race, which sends the camera touring along the rail.
    void step(bool IDLE);
    void destroy();

    static constexpr double STEP_SECONDS = 1.0 / 60;
    static constexpr int VELOCITY_ITERATIONS = 5;
    static constexpr int POSITION_ITERATIONS = 5;

private:
    explicit Simulation(TrackData* TRACK);
    bool build(std::string& ERROR);
    // The road pieces, the rail path and the world transform from the race layout; run once, by build.
    bool parseTrack(std::string& ERROR);
    void moveCamera(bool IDLE);

    nlohmann::json _raceData;
    std::vector<std::unique_ptr<Tile>> _tiles;
    bool _useAI = true;
    TrackData* _track;
    bool _destroyed = false;
};
