#pragma once
// STAND-IN until the engine lands: only the statics and the model reference that the track, car and road
// records read. The engine's own issue replaces this file (and Engine.cpp) with the real class.
#include <string>

class Model;

class Engine {
public:
    // Asset folder prefix: "0x/", "1x/" or "2x/".
    static std::string ASSETS_ROOT;
    // "win" (desktop build), "ios" or "android".
    static std::string PLATFORM;
    // Weather effects on (quality level).
    static bool QUALITY_WEATHER;

    static Engine* instance;
    Model* model = nullptr;
};
