#include "FPSDisplay.h"

#include "Engine.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

#include <algorithm>

namespace {

double stageFrameRate() {
    platform::Platform* host = platform::Platform::instance();
    return host ? host->runtime().stage().frameRate : 60;
}

} // namespace

FPSDisplay::FPSDisplay() : _lastUpdate(platform::Clock::nowMs()) {
    if (platform::Platform* host = platform::Platform::instance()) {
        host->runtime().signalEnterFrame.add(this, &FPSDisplay::onFrame);
        _listening = true;
    }
}

FPSDisplay::~FPSDisplay() {
    destroy();
}

void FPSDisplay::onFrame() {
    ++_frames;
    const double now = platform::Clock::nowMs();
    if (now - _lastUpdate <= 1000) return;
    _lastUpdate = now;
    const double rate = stageFrameRate();
    // Scroll right by one pixel, then the new column at the left.
    for (int y = 0; y < GRAPH_HEIGHT; ++y) {
        for (int x = WIDTH - 1; x > 0; --x)
            _graph.setPixel32(x, y, _graph.getPixel32(x - 1, y));
        _graph.setPixel32(0, y, 0x00000000);
    }
    const int v = std::clamp(static_cast<int>(20.0 * _frames / (rate > 0 ? rate : 60)), 0, 20);
    _graph.setPixel32(0, 20 - v, 0xFFFFFF00);
    _text = "FPS: " + std::to_string(_frames) + " / " +
            std::to_string(static_cast<int>(rate / std::max(1, Engine::QUALITY_FPS)));
    _frames = 0;
}

platform::Bitmap FPSDisplay::picture() const {
    platform::Bitmap box(WIDTH, HEIGHT, true, 0xBF000000);
    for (int y = 0; y < GRAPH_HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            if (_graph.getPixel32(x, y) >> 24) box.setPixel32(x, GRAPH_TOP + y, _graph.getPixel32(x, y));
    return box;
}

void FPSDisplay::destroy() {
    if (!_listening) return;
    _listening = false;
    if (platform::Platform* host = platform::Platform::instance())
        host->runtime().signalEnterFrame.remove(this, &FPSDisplay::onFrame);
}
