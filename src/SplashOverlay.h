#pragma once
// What lies above the GPU surface during start-up: the opaque white backdrop and the splash picture. The
// runtime has no display list of its own, so the overlay draws itself onto the game's GPU context just
// before each frame is shown; while the backdrop is up it hides whatever the engine drew beneath.
#include "platform/raster/Bitmap.h"

#include <cstdint>
#include <memory>

namespace platform {
class GPUContext;
class IndexBuffer;
class Program;
class Texture;
class VertexBuffer;
} // namespace platform

class SplashOverlay {
public:
    SplashOverlay();
    ~SplashOverlay();
    SplashOverlay(const SplashOverlay&) = delete;
    SplashOverlay& operator=(const SplashOverlay&) = delete;

    // The white backdrop over the whole display.
    bool backdrop = false;

    // The splash picture (shown with smoothing); its pixels are released by removePicture().
    void setPicture(std::shared_ptr<platform::Bitmap> PICTURE);
    void removePicture();
    const std::shared_ptr<platform::Bitmap>& picture() const { return _picture; }
    // Scales the picture so that half of 2208 * ASSET_SCALE pixels fill the display's width, and centres it
    // on whole pixels.
    void centre(int DISPLAY_WIDTH, int DISPLAY_HEIGHT, double ASSET_SCALE);
    double x() const { return _x; }
    double y() const { return _y; }
    double scale() const { return _scale; }

    bool visible() const { return backdrop || _picture != nullptr; }
    // Over what CONTEXT's back buffer holds: the backdrop, then the picture; nothing once neither is up.
    void draw(platform::GPUContext& CONTEXT);

private:
    void prepare(platform::GPUContext& CONTEXT);

    std::shared_ptr<platform::Bitmap> _picture;
    double _x = 0;
    double _y = 0;
    double _scale = 1;
    // GPU copies, made again for a new context or a new picture.
    std::shared_ptr<platform::Texture> _texture;
    std::shared_ptr<platform::Program> _program;
    std::shared_ptr<platform::VertexBuffer> _vertices;
    std::shared_ptr<platform::IndexBuffer> _indices;
    // Generation of the context they belong to; 0 for none.
    std::uint32_t _generation = 0;
    int _textureWidth = 0;
    int _textureHeight = 0;
    bool _pictureChanged = false;
};
