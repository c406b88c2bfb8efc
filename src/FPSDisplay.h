#pragma once
// Developer overlay of the frame rate: counts the display frames and, once a second, scrolls a 65 x 21
// graph one pixel to the right with the new rate as a yellow dot and updates its text line. Shown on the
// GPU stage as its top layer: one sprite over a small texture of the box, uploaded again on each update.
#include "core/GPUPictureLayer.h"
#include "platform/raster/Bitmap.h"
#include "utils/Signal.h"

#include <memory>
#include <string>

class GPULayer;
class GPUStage;

class FPSDisplay {
public:
    static constexpr int WIDTH = 65;
    static constexpr int HEIGHT = 36;
    static constexpr int GRAPH_HEIGHT = 21;
    static constexpr int GRAPH_TOP = 15;
    static constexpr double FONT_SIZE = 9;
    static constexpr std::uint32_t COLOR = 0xFFFF00;

    // Follows the runtime's frames while a platform exists.
    FPSDisplay();
    ~FPSDisplay();
    FPSDisplay(const FPSDisplay&) = delete;
    FPSDisplay& operator=(const FPSDisplay&) = delete;

    // One display frame.
    void onFrame();
    void destroy();

    // Puts the box on STAGE's top-left corner as its top layer, SCALE native pixels per box pixel (the
    // screen's dots per inch / 160 when not given). Again after a context loss, once the stage has the new
    // context (detach first).
    void attach(GPUStage& STAGE, double SCALE = 0);
    // Takes the box off the stage and releases its layer and texture.
    void detach();
    // The screen's dots per inch / 160; 1 without a platform.
    static double screenScale();

    const std::string& text() const { return _text; }
    const platform::Bitmap& graph() const { return _graph; }
    // The whole box as it shows, SCALE output pixels per box pixel: black at 75 % opacity, the text line
    // in yellow at the top, the graph 15 pixels down. The text is drawn at that scale, so it stays sharp.
    platform::Bitmap picture(double SCALE = 1) const;
    const std::shared_ptr<GPULayer>& layer() const { return _picture.layer(); }

private:
    void refresh();

    platform::Bitmap _graph{WIDTH, GRAPH_HEIGHT, true, 0x00000000};
    std::string _text;
    int _frames = 0;
    double _lastUpdate = 0;
    bool _listening = false;
    Signal<>::Listener _frameListener;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
    double _scale = 1;
    GPUPictureLayer _picture;
};
