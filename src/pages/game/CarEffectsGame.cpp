/*
 * Forwards the car's sound, vibration and pitch requests to the engine's sound manager and native
 * library. Both are looked up anew on each call, so the object keeps no pointer to either. A loop
 * is started on a named channel, and later calls use the same name to set its volume or remove it.
 */
#include "pages/game/CarEffectsGame.h"

#include "Engine.h"
#include "model/Model.h"
#include "model/dataservice/skidlooplib/SLLib.h"
#include "sound/SoundManager.h"

SoundManager* CarEffectsGame::sounds() {
    return Engine::instance ? Engine::instance->sounds : nullptr;
}

// Null when the engine, its model or the library itself is absent, so callers need to test only
// this result.
SLLib* CarEffectsGame::library() {
    Engine* engine = Engine::instance;
    return engine && engine->model ? engine->model->slLibrary.get() : nullptr;
}

int CarEffectsGame::soundMode() const {
    SoundManager* manager = sounds();
    return manager ? manager->mute() : 0;
}

bool CarEffectsGame::hasChannel(const std::string& CHANNEL) const {
    SoundManager* manager = sounds();
    return manager && manager->getChannel(CHANNEL);
}

void CarEffectsGame::startLoop(const std::string& CHANNEL, const std::string& ID) {
    SoundManager* manager = sounds();
    if (!manager) return;
    // Silent until the car sets its volume from speed and drift.
    if (auto item = manager->setChannel(CHANNEL, ID)) item->volumeFactor(0);
}

void CarEffectsGame::setChannelVolume(const std::string& CHANNEL, double FACTOR) {
    SoundManager* manager = sounds();
    if (!manager) return;
    // When no channel of that name is found the factor is dropped, so startLoop has to come first.
    if (auto item = manager->getChannel(CHANNEL)) item->volumeFactor(FACTOR);
}

void CarEffectsGame::removeChannel(const std::string& CHANNEL) {
    if (SoundManager* manager = sounds()) manager->removeChannel(CHANNEL);
}

void CarEffectsGame::playEffect(const std::string& ID) {
    if (SoundManager* manager = sounds()) manager->play(ID);
}

void CarEffectsGame::vibrate() {
    if (SLLib* native = library()) native->vibrate();
}

void CarEffectsGame::setEnginePitch(double PITCH) {
    if (SLLib* native = library()) native->enginePitch(PITCH);
}
