/*
 * Tunes one trophy target by racing the opponent until its driver clears CarAI::RUNNING, then
 * hands over the driver's result. The fast-simulation switch is global, so it is set before the
 * first race and put back on both ways out.
 */
#include "logic/CarAITuner.h"

#include "debug.h"
#include "logic/HeadlessRace.h"
#include "logic/SimCar.h"
#include "logic/Simulation.h"
#include "model/TrackData.h"

#include <chrono>

bool CarAITuner::raceOpponent(Simulation& SIM, int MAX_FRAMES) {
    SIM.beginRace();
    SimCar& opp = *SIM.carOpp;
    for (int frame = 0; frame < MAX_FRAMES; ++frame) {
        if (!opp.running()) return true;
        SIM.step(false);
    }
    // The last allowed step may have ended the race, and the loop checks only before stepping.
    if (!opp.running()) return true;
    debug("CarAITuner: the opponent did not finish in " + std::to_string(MAX_FRAMES) + " steps, race ended");
    opp.endRace();
    return false;
}

CarAITuner::Outcome CarAITuner::run(Simulation& SIM, int TARGET, double SECONDS) {
    Outcome outcome;
    const bool fastWas = Simulation::USE_FAST_SIM;
    Simulation::USE_FAST_SIM = true;
    SIM.useAI(true);
    SIM.targetCups(TARGET);
    auto* driver = dynamic_cast<CarAI*>(SIM.carOpp->ai());
    if (!driver) {
        Simulation::USE_FAST_SIM = fastWas;
        return outcome;
    }
    auto listener = SIM.signalLap.add([&SIM](SimCar* CAR) {
        if (CAR == SIM.carOpp.get()) HeadlessRace::onLap(SIM, CAR);
    });
    const auto begin = std::chrono::steady_clock::now();
    // The body must run first, because RUNNING is raised only when the driver starts.
    do {
        raceOpponent(SIM, HeadlessRace::MAX_FRAMES);
        ++outcome.races;
        const std::chrono::duration<double> used = std::chrono::steady_clock::now() - begin;
        // Checked between races, so a race under way is completed; SECONDS of 0 or less sets no
        // limit.
        if (CarAI::RUNNING && SECONDS > 0 && used.count() >= SECONDS) driver->finishTuning();
    } while (CarAI::RUNNING);
    SIM.signalLap.remove(listener);
    SIM.endRace();
    outcome.result = driver->tuned();
    outcome.found = driver->found();
    Simulation::USE_FAST_SIM = fastWas;
    return outcome;
}
