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
    static constexpr double FONT_SIZE = 12;
    static constexpr std::uint32_t COLOR = 0x101010;

    ConsoleOverlay() = default;
    ~ConsoleOverlay();
    ConsoleOverlay(const ConsoleOverlay&) = delete;
    ConsoleOverlay& operator=(const ConsoleOverlay&) = delete;

    // The console's text as a field of TARGET's size, from the top in "Segoe UI", drawn over what TARGET
    // holds, word-wrapped at the field's width; lines past its bottom are cut.
    static void draw(const std::string& TEXT, platform::Bitmap& TARGET);

    // Puts the console over the whole of STAGE as its top layer, in native pixels (WIDTH x HEIGHT). Again
    // after a context loss, once the stage has the new context (detach first).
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
    std::string _text;
    GPUPictureLayer _picture;
};
