#pragma once

namespace platform {

// How the runtime presents the game's surface; the main class sets them at start.
struct StageSettings {
    enum class Align { TOP_LEFT, CENTER };
    bool scaleContent = false; // the game scales itself
    Align align = Align::TOP_LEFT;
    double frameRate = 60.0;
    bool landscape = true;
    bool fullScreen = false;
};

} // namespace platform
