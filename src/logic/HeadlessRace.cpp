/*
 * Steps a simulation in a plain loop and gathers each car's laps, crashes and frames together with
 * a hash of the positions. run() sets the player's throttle from the pattern before each step,
 * while laps arrive through signalLap and go to onLap(), which ends a car's race or the whole one.
 */
#include "logic/HeadlessRace.h"

#include "debug.h"
#include "logic/Simulation.h"
#include "model/TrackData.h"
#include "utils/Rounding.h"

#include <cstring>

namespace {
void mix(std::uint64_t& HASH, double VALUE) {
    std::uint64_t bits;
    std::memcpy(&bits, &VALUE, sizeof bits);
    // Low byte first by shifting, so the order does not depend on the machine's byte order.
    for (int i = 0; i < 8; ++i) {
        HASH ^= (bits >> (8 * i)) & 0xff;
        HASH *= 1099511628211ull;
    }
}
void mixPosition(std::uint64_t& HASH, const Vect& P) {
    mix(HASH, P.x);
    mix(HASH, P.y);
    mix(HASH, P.z);
    mix(HASH, P.w);
}
} // namespace

void HeadlessRace::onLap(Simulation& SIM, SimCar* CAR) {
    CAR->runningLaps += 1;
    // Laps are timed at 60 steps a second, so 90 frames give 1500 ms.
    CAR->lapTimes.push_back(roundToInt32(CAR->runningFrames * 1000.0 / 60));
    const int laps = SIM.track() ? SIM.track()->laps : 0;
    if (CAR->runningLaps < laps) return;
    if (CAR == SIM.car.get())
        SIM.endRace();
    else if (CAR->ai() && CAR->running())
        CAR->endRace();
}

HeadlessRace::Result HeadlessRace::run(Simulation& SIM, const ThrottlePattern& PLAYER, int MAX_FRAMES,
                                       const std::function<void(const Simulation&)>& AFTER_STEP) {
    Result result;
    result.opponentRaced = SIM.opponentTakesPart();
    SimCar& car = *SIM.car;
    SimCar& opp = *SIM.carOpp;
    int playerEnd = -1, opponentEnd = -1;
    auto listener = SIM.signalLap.add([&](SimCar* CAR) {
        onLap(SIM, CAR);
        // SimCar::step() has already counted the current frame when it sends the lap signal.
        if (CAR == &car && !car.running()) playerEnd = car.runningFrames;
        if (CAR == &opp && !opp.running()) opponentEnd = opp.runningFrames;
    });

    SIM.beginRace();
    int frame = 0;
    for (; SIM.running && frame < MAX_FRAMES; ++frame) {
        const bool press = PLAYER.at(car.runningFrames);
        if (press != car.acceleration()) car.acceleration(press);
        SIM.step(false);
        mixPosition(result.positionsHash, *car.position);
        if (result.opponentRaced) mixPosition(result.positionsHash, *opp.position);
        if (AFTER_STEP) AFTER_STEP(SIM);
    }
    result.frames = frame;
    if (SIM.running) {
        debug("HeadlessRace: the player's car did not finish in " + std::to_string(MAX_FRAMES) + " frames");
        playerEnd = car.runningFrames;
        SIM.endRace();
    }
    // The listener refers to local variables, so it must go before run() returns.
    SIM.signalLap.remove(listener);

    const int laps = SIM.track() ? SIM.track()->laps : 0;
    // lapTimes decides, because SimCar::endRace() sets runningLaps to the track's laps whatever
    // was raced.
    result.player = {car.lapTimes, car.crashes, playerEnd, static_cast<int>(car.lapTimes.size()) >= laps};
    result.opponent = {opp.lapTimes, opp.crashes, opponentEnd < 0 ? opp.runningFrames : opponentEnd,
                       static_cast<int>(opp.lapTimes.size()) >= laps};
    result.ghost = car.ghostData;
    return result;
}
