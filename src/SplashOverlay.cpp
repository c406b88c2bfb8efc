/*
 * Keeps a splash bitmap with its position and scale, and draws it as one textured quad on the
 * caller's GPU context. The setters touch no context: they store state and mark the picture as
 * changed, and draw() has prepare() turn that into GPU objects just before they are needed. The
 * picture must be set before centre() is called, since its size enters the placement. The bitmap
 * stays held after the upload, so a new context can be served from it.
 */
#include "SplashOverlay.h"

#include "platform/gpu/GPUContext.h"
#include "utils/Rounding.h"

#include <algorithm>
#include <vector>

SplashOverlay::SplashOverlay() = default;
SplashOverlay::~SplashOverlay() = default;

// Position and scale stay those of the previous picture until centre() runs again. Pixels altered
// later in the same bitmap are not noticed; it has to be set again to be uploaded.
void SplashOverlay::setPicture(std::shared_ptr<platform::Bitmap> PICTURE) {
    _picture = std::move(PICTURE);
    _pictureChanged = true;
}

void SplashOverlay::removePicture() {
    _picture.reset();
    _texture.reset();
    _pictureChanged = true;
}

// With a display 2208 wide and ASSET_SCALE 1 the scale is 2, so a picture 1000 wide covers 2000
// and _x becomes (2208 - 2000) / 2 = 104. A picture larger than the display gets a negative offset
// and is cropped evenly on both sides.
void SplashOverlay::centre(int DISPLAY_WIDTH, int DISPLAY_HEIGHT, double ASSET_SCALE) {
    if (!_picture || ASSET_SCALE <= 0) return;
    _scale = DISPLAY_WIDTH * 2.0 / (2208.0 * ASSET_SCALE);
    _x = roundHalfUp((DISPLAY_WIDTH - _picture->width() * _scale) / 2);
    _y = roundHalfUp((DISPLAY_HEIGHT - _picture->height() * _scale) / 2);
}

void SplashOverlay::prepare(platform::GPUContext& CONTEXT) {
    using namespace platform;
    // Objects of an earlier context are useless in a new one, so all are rebuilt, and setting
    // _pictureChanged makes the block below upload the picture again.
    if (_generation != CONTEXT.generation()) {
        _generation = CONTEXT.generation();
        _program = CONTEXT.createProgram();
        // Positions arrive in clip space, so the program needs no matrix of its own.
        _program->upload("mov op va0\nmov v0 va1", "tex oc v0 fs0 <2d,clamp,linear>");
        _vertices = CONTEXT.createVertexBuffer(4, 4);
        _indices = CONTEXT.createIndexBuffer(6);
        _indices->uploadFromVector(std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}, 0, 6);
        _texture.reset();
        _pictureChanged = true;
    }
    if (_pictureChanged && _picture && !_picture->isEmpty()) {
        // A texture of the picture's own size: a power-of-two one around it would be two and a half times
        // the memory, which some drivers keep after the splash is gone.
        _textureWidth = std::min(_picture->width(), GPUContext::MAX_TEXTURE_SIZE);
        _textureHeight = std::min(_picture->height(), GPUContext::MAX_TEXTURE_SIZE);
        _texture = CONTEXT.createTexture(_textureWidth, _textureHeight, TextureFormat::BGRA);
        // An opaque picture is its own premultiplied form: no copy of the whole.
        if (_textureWidth == _picture->width() && _textureHeight == _picture->height()) {
            _texture->uploadFromPixels(_picture->data(), 0, !_picture->transparent());
        } else {
            // Only a picture larger than any texture is cut, to its top-left corner.
            Bitmap cut(_textureWidth, _textureHeight, true, 0x00000000);
            for (int row = 0; row < _textureHeight; ++row)
                std::copy_n(_picture->pixels() + static_cast<std::size_t>(row) * _picture->width() * 4,
                            _textureWidth * 4,
                            cut.pixels() + static_cast<std::size_t>(row) * _textureWidth * 4);
            _texture->uploadFromPixels(cut.data(), 0, !_picture->transparent());
        }
    }
    _pictureChanged = false;
}

void SplashOverlay::draw(platform::GPUContext& CONTEXT) {
    using namespace platform;
    if (!visible() || CONTEXT.lost()) return;
    if (backdrop) CONTEXT.clear(1, 1, 1, 1);
    if (!_picture || _picture->isEmpty()) return;
    prepare(CONTEXT);
    const double width = CONTEXT.backBufferWidth(), height = CONTEXT.backBufferHeight();
    if (!_texture || width <= 0 || height <= 0) return;
    const double right = _x + _picture->width() * _scale, bottom = _y + _picture->height() * _scale;
    // Maps pixels to clip space, with y turned over: on an 800 x 600 buffer the point (200, 150)
    // becomes (-0.5, 0.5).
    auto clipX = [&](double X) { return static_cast<float>(-1 + 2 * X / width); };
    auto clipY = [&](double Y) { return static_cast<float>(1 - 2 * Y / height); };
    // Both are 1 unless the picture was cut. At twice the texture's width u is 2, so the kept part
    // retains its scale and the clamp repeats the edge pixels beyond it.
    const float u = static_cast<float>(_picture->width()) / static_cast<float>(_textureWidth);
    const float v = static_cast<float>(_picture->height()) / static_cast<float>(_textureHeight);
    _vertices->uploadFromVector(std::vector<float>{clipX(_x), clipY(bottom), 0, v, clipX(_x), clipY(_y), 0, 0,
                                                   clipX(right), clipY(_y), u, 0, clipX(right), clipY(bottom),
                                                   u, v},
                                0, 4);
    CONTEXT.setProgram(_program);
    // The source factor is ONE because the texture's colours are already multiplied by alpha.
    CONTEXT.setBlendFactors(BlendFactor::ONE, BlendFactor::ONE_MINUS_SOURCE_ALPHA);
    CONTEXT.setTextureAt(0, _texture);
    CONTEXT.setVertexBufferAt(0, _vertices, 0, VertexBufferFormat::FLOAT_2);
    CONTEXT.setVertexBufferAt(1, _vertices, 2, VertexBufferFormat::FLOAT_2);
    // Streams the engine left bound would otherwise still be attached during this draw.
    for (int stream = 2; stream < GPUContext::STREAMS; ++stream)
        CONTEXT.setVertexBufferAt(stream, nullptr);
    CONTEXT.drawTriangles(_indices, 0, 2);
    // Leave nothing bound that the stage does not expect to find.
    CONTEXT.setTextureAt(0, nullptr);
    CONTEXT.setVertexBufferAt(0, nullptr);
    CONTEXT.setVertexBufferAt(1, nullptr);
}
