#pragma once
#include "platform/gpu/GPUResource.h"
#include "platform/gpu/GPUTypes.h"
#include "utils/Signal.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform {

class Bitmap;

// A texture without mip levels; sampler state comes from the program that reads it.
class Texture : public GPUResource, public std::enable_shared_from_this<Texture> {
public:
    // After an asynchronous compressed upload, on the main thread, never inside the upload call.
    Signal<> signalTextureReady;

    int width() const { return _width; }
    int height() const { return _height; }
    TextureFormat format() const { return _format; }
    // Pixels arrived (synchronously, or when signalTextureReady fired).
    bool uploaded() const { return _uploaded; }

    // width * height RGBA8 pixels, top row first, straight alpha unless PREMULTIPLIED: they are premultiplied
    // here, then converted to the texture's format. Only level 0 exists. Not for the compressed formats.
    void uploadFromPixels(std::span<const std::uint8_t> RGBA, int MIP_LEVEL = 0, bool PREMULTIPLIED = false);
    // The same from a bitmap (straight alpha) of the texture's size.
    void uploadFromBitmap(const Bitmap& BITMAP, int MIP_LEVEL = 0);
    // The same from pixels handed over, which are premultiplied in place: no copy of the whole picture
    // beside them, and a context that keeps its textures' pixels itself (the recording one) keeps these.
    void adoptPixels(std::vector<std::uint8_t> RGBA, bool PREMULTIPLIED = false);
    // A packed texture's own words handed over (width * height, top row first, as PackedPicture holds
    // them): they go in as they are, with no conversion on our side. Only for the packed formats.
    void adoptPacked(std::vector<std::uint16_t> WORDS);
    // The whole container (see CompressedTexture.h), whose format and size must match the texture's. A bad
    // container is logged and answered false at once. ASYNC decodes on the GPU worker and completes through
    // the main-thread queue with signalTextureReady; otherwise the pixels are in before the call returns.
    bool uploadCompressed(std::span<const std::uint8_t> CONTAINER, bool ASYNC = true);

protected:
    Texture(std::shared_ptr<ContextShared> SHARED, int WIDTH, int HEIGHT, TextureFormat FORMAT)
        : GPUResource(std::move(SHARED)), _width(WIDTH), _height(HEIGHT), _format(FORMAT) {}
    // Premultiplied RGBA8 of the whole texture, top row first.
    virtual void upload(const std::uint8_t* PREMULTIPLIED_RGBA) = 0;
    // The same from straight RGBA8: premultiplied into a copy, unless the texture can do it on the way.
    virtual void uploadStraight(std::span<const std::uint8_t> RGBA);
    // Premultiplied RGBA8 of the whole texture the texture may keep.
    virtual void adopt(std::vector<std::uint8_t>&& PREMULTIPLIED_RGBA) { upload(PREMULTIPLIED_RGBA.data()); }
    // The words of a packed texture of the whole texture, which the texture may keep.
    virtual void adoptWords(std::vector<std::uint16_t>&& WORDS) = 0;

private:
    // Logs and answers false when pixels of SIZE bytes cannot go to level MIP_LEVEL of this texture.
    bool acceptsPixels(const char* OPERATION, std::size_t SIZE, int MIP_LEVEL) const;
    void receive(const std::vector<std::uint8_t>& PIXELS);

    int _width;
    int _height;
    TextureFormat _format;
    bool _uploaded = false;
};

} // namespace platform
