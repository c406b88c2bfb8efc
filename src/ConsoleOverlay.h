#pragma once
// The developer converters' log console (F1, F2) over the stage: their text, drawn by one drawer, in a
// stage-sized picture on a top layer of the GPU stage, uploaded again whenever the text changes.
#include "core/GPUPictureLayer.h"
#include "platform/raster/Bitmap.h"

#include <memory>
#include <string>

class GPULayer;
class GPUStage;

class ConsoleOverlay {
public:
    // Light text on a dark panel, at the size of the HUD's small texts (18 design pixels): dark 12-pixel type
    // straight on the dimmed game could not be read.
    static constexpr double FONT_SIZE = 18;
    static constexpr std::uint32_t COLOR = 0xF0F3F7;
    static constexpr std::uint32_t PANEL = 0xE6182028;
    // Between the panel's edges and the text, in design pixels.
    static constexpr double PADDING = 8;

    ConsoleOverlay() = default;
    ~ConsoleOverlay();
    ConsoleOverlay(const ConsoleOverlay&) = delete;
    ConsoleOverlay& operator=(const ConsoleOverlay&) = delete;

    // The console's text in "Segoe UI" on a panel from TARGET's top left, drawn over what TARGET holds,
    // word-wrapped at TARGET's width, SCALE native pixels to a design pixel. A text taller than TARGET shows
    // its last lines, as a terminal does, so the outcome of a run stays in sight.
    static void draw(const std::string& TEXT, platform::Bitmap& TARGET, double SCALE = 1);

    // Puts the console over the whole of STAGE as its top layer, in native pixels (WIDTH x HEIGHT), its
    // text as large on screen as the HUD's small texts. Again after a context loss, once the stage has the
    // new context (detach first).
    void attach(GPUStage& STAGE, int WIDTH, int HEIGHT);
    void detach();
    bool attached() const { return _picture.layer() != nullptr; }
    // Shows TEXT, uploading only when it changed, and keeps the console above the page's layers, below
    // UNDER when given (the frame-rate box stays on top).
    void show(const std::string& TEXT, const std::shared_ptr<GPULayer>& UNDER = nullptr);

    const std::string& text() const { return _text; }
    const std::shared_ptr<GPULayer>& layer() const { return _picture.layer(); }
    platform::Bitmap picture() const;

private:
    int _width = 1;
    int _height = 1;
    double _scale = 1;
    std::string _text;
    GPUPictureLayer _picture;
};
