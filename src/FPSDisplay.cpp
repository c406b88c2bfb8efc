/*
 * Counts frames from the runtime's enter-frame signal and, when more than a second has passed,
 * redraws the whole box in memory and uploads it. onFrame() updates the graph and the text,
 * refresh() renders both through picture() at the scale attach() stored, and the picture layer
 * carries the result to the stage.
 */
#include "FPSDisplay.h"

#include "Engine.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/raster/TextField.h"
#include "utils/NumberText.h"

#include <algorithm>
#include <cmath>

namespace {

double stageFrameRate() {
    platform::Platform* host = platform::Platform::instance();
    return host ? host->runtime().stage().frameRate : 60;
}

} // namespace

FPSDisplay::FPSDisplay() : _lastUpdate(platform::Clock::nowMs()) {
    if (platform::Platform* host = platform::Platform::instance()) {
        // Through a token: the engine may drop the box from inside a frame whose dispatch still holds it.
        std::weak_ptr<int> alive = _alive;
        _frameListener = host->runtime().signalEnterFrame.add([this, alive] {
            if (!alive.expired()) onFrame();
        });
        _listening = true;
    }
}

FPSDisplay::~FPSDisplay() {
    destroy();
}

double FPSDisplay::screenScale() {
    platform::Platform* host = platform::Platform::instance();
    const double dpi = host ? host->runtime().deviceInfo().screenDpi : 160;
    // 160 dots per inch count as one native pixel per box pixel, so a 320 dpi screen gives 2.
    return dpi > 0 ? dpi / 160 : 1;
}

void FPSDisplay::onFrame() {
    ++_frames;
    // Pages add their layers later: the box stays above them.
    _picture.keepOnTop();
    const double now = platform::Clock::nowMs();
    // The count is not divided by the exact time passed, so a late frame that closes the window
    // makes the figure slightly high.
    if (now - _lastUpdate <= 1000) return;
    _lastUpdate = now;
    const double rate = stageFrameRate();
    // Scroll right by one pixel, then the new column at the left.
    for (int y = 0; y < GRAPH_HEIGHT; ++y) {
        // Right to left, so each pixel is read before it is overwritten; the other way round would
        // smear column 0 over the whole row.
        for (int x = WIDTH - 1; x > 0; --x)
            _graph.setPixel32(x, y, _graph.getPixel32(x - 1, y));
        _graph.setPixel32(0, y, 0x00000000);
    }
    // 45 frames at a stage rate of 60 give 15, a dot in row 5. The clamp keeps the row within the
    // graph's 21 rows when more frames arrive than the stage rate promises.
    const int v = std::clamp(static_cast<int>(20.0 * _frames / (rate > 0 ? rate : 60)), 0, 20);
    _graph.setPixel32(0, 20 - v, 0xFF000000 | COLOR);
    // The second figure is the rate at which the race page is drawn: a stage rate of 60 with
    // QUALITY_FPS 2 shows 30, while the first still counts every display frame.
    _text = "FPS: " + std::to_string(_frames) + " / " + numberToText(rate / std::max(1, Engine::QUALITY_FPS));
    _frames = 0;
    refresh();
}

platform::Bitmap FPSDisplay::picture(double SCALE) const {
    const double s = SCALE > 0 ? SCALE : 1;
    const int w = std::max(1, static_cast<int>(std::lround(WIDTH * s)));
    const int h = std::max(1, static_cast<int>(std::lround(HEIGHT * s)));
    platform::Bitmap box(w, h, true, 0xBF000000);
    if (!_text.empty()) {
        platform::TextField field;
        field.format = platform::TextFormat("_sans", FONT_SIZE, COLOR);
        field.setSize(WIDTH, GRAPH_TOP);
        field.setTextUtf8(_text);
        box.draw(field, platform::AffineMatrix::scaling(s, s), std::nullopt,
                 platform::PixelRect{0, 0, w, static_cast<int>(std::lround(GRAPH_TOP * s))});
    }
    for (int y = 0; y < GRAPH_HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const std::uint32_t pixel = _graph.getPixel32(x, y);
            if (!(pixel >> 24)) continue;
            // Both edges are rounded from the box grid, so neighbouring pixels meet without gaps:
            // at scale 1.5 column 0 covers 0 to 2 and column 1 covers 2 to 3. The minimum of 1
            // below keeps a dot visible at scales under 1.
            const int left = static_cast<int>(std::lround(x * s)),
                      top = static_cast<int>(std::lround((GRAPH_TOP + y) * s));
            const int right = static_cast<int>(std::lround((x + 1) * s)),
                      bottom = static_cast<int>(std::lround((GRAPH_TOP + y + 1) * s));
            box.fillRect({left, top, std::max(1, right - left), std::max(1, bottom - top)}, pixel);
        }
    return box;
}

void FPSDisplay::attach(GPUStage& STAGE, double SCALE) {
    detach();
    _scale = SCALE > 0 ? SCALE : screenScale();
    _picture.attach(STAGE, "fpsDisplay", picture(_scale));
}

void FPSDisplay::refresh() {
    _picture.upload(picture(_scale));
}

void FPSDisplay::detach() {
    _picture.detach();
}

void FPSDisplay::destroy() {
    detach();
    _alive.reset();
    if (!_listening) return;
    _listening = false;
    if (platform::Platform* host = platform::Platform::instance())
        host->runtime().signalEnterFrame.remove(_frameListener);
}
