#pragma once
// STAND-IN until the engine lands: only the statics, the model, the sound manager and the pause and resume
// that the records, the atlases, the model and the native services reach. The engine's own issue replaces
// this file (and Engine.cpp) with the real class.
#include <string>

class Model;
class SoundManager;

class Engine {
public:
    // Asset folder prefix: "0x/", "1x/" or "2x/".
    static std::string ASSETS_ROOT;
    // "win" (desktop build), "ios" or "android".
    static std::string PLATFORM;
    // Asset scale of the chosen asset folder: 0.5, 1 or 2; design sizes are multiplied by it.
    static double SCALE;
    // Weather effects on (quality level).
    static bool QUALITY_WEATHER;

    static Engine* instance;
    Model* model = nullptr;
    // The native side asks to pause or resume the game (stand-ins: only logged).
    void pause();
    void resume();
    // The sound manager, whose mode gates vibration and the engine sound.
    SoundManager* sounds = nullptr;
};
