// STAND-IN until the engine lands (see Engine.h).
#include "Engine.h"

#include "debug.h"

double Engine::SCALE = 1;
std::string Engine::ASSETS_ROOT = "1x/";
std::string Engine::PLATFORM = "ios";
bool Engine::QUALITY_WEATHER = false;
Engine* Engine::instance = nullptr;

void Engine::pause() {
    debug("Engine.pause()");
}
void Engine::resume() {
    debug("Engine.resume()");
}
