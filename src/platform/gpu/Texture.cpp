/*
 * Checks each upload against the texture's format and size, brings the pixels into premultiplied
 * form where the caller has not, and passes them to upload(), adopt() or adoptWords(). A refused
 * call is logged and leaves the texture as it was. Compressed containers are decoded to pixels
 * first, either during the call or in a job whose result returns through the main-thread queue;
 * both ways end in receive().
 */
#include "platform/gpu/Texture.h"

#include "platform/MainThreadQueue.h"
#include "platform/gpu/CompressedTexture.h"
#include "platform/gpu/GPULog.h"
#include "platform/gpu/GPUWorker.h"
#include "platform/gpu/PixelPacking.h"
#include "platform/raster/Bitmap.h"

#include <string>

namespace platform {

// The gate for raw RGBA8 input. upload() gets a bare pointer without a length, so the byte count
// has to be proved here.
bool Texture::acceptsPixels(const char* OPERATION, std::size_t SIZE, int MIP_LEVEL) const {
    if (!check(OPERATION)) return false;
    const std::string operation(OPERATION);
    if (_format == TextureFormat::COMPRESSED || _format == TextureFormat::COMPRESSED_ALPHA) {
        gpuLog(operation + ": a " + std::string(textureFormatName(_format)) +
               " texture takes only compressed uploads");
        return false;
    }
    if (MIP_LEVEL != 0) {
        gpuLog(operation + ": textures have level 0 only, not " + std::to_string(MIP_LEVEL));
        return false;
    }
    // Widened before multiplying, so the product is not computed in int; 64 x 32 needs 8192 bytes.
    const std::size_t wanted = static_cast<std::size_t>(_width) * _height * 4;
    if (SIZE != wanted) {
        gpuLog(operation + ": " + std::to_string(SIZE) + " bytes for a " + std::to_string(_width) + " x " +
               std::to_string(_height) + " texture, which needs " + std::to_string(wanted));
        return false;
    }
    return true;
}

void Texture::uploadFromPixels(std::span<const std::uint8_t> RGBA, int MIP_LEVEL, bool PREMULTIPLIED) {
    if (!acceptsPixels("Texture.uploadFromPixels", RGBA.size(), MIP_LEVEL)) return;
    if (PREMULTIPLIED)
        upload(RGBA.data());
    else
        uploadStraight(RGBA);
    _uploaded = true;
}

void Texture::adoptPixels(std::vector<std::uint8_t> RGBA, bool PREMULTIPLIED) {
    if (!acceptsPixels("Texture.adoptPixels", RGBA.size(), 0)) return;
    // The vector is this call's own, so it can be converted without a second buffer.
    if (!PREMULTIPLIED) premultiplyRgbaInPlace(RGBA);
    adopt(std::move(RGBA));
    _uploaded = true;
}

// Words are passed on unconverted, so a 4444 picture must already be premultiplied.
void Texture::adoptPacked(std::vector<std::uint16_t> WORDS) {
    if (!check("Texture.adoptPacked")) return;
    if (_format != TextureFormat::BGRA_PACKED_4444 && _format != TextureFormat::BGR_PACKED_565) {
        gpuLog("Texture.adoptPacked: a " + std::string(textureFormatName(_format)) +
               " texture takes no packed words");
        return;
    }
    // One word a pixel: 64 x 32 needs 2048 words.
    const std::size_t wanted = static_cast<std::size_t>(_width) * _height;
    if (WORDS.size() != wanted) {
        gpuLog("Texture.adoptPacked: " + std::to_string(WORDS.size()) + " words for a " +
               std::to_string(_width) + " x " + std::to_string(_height) + " texture, which needs " +
               std::to_string(wanted));
        return;
    }
    adoptWords(std::move(WORDS));
    _uploaded = true;
}

void Texture::uploadStraight(std::span<const std::uint8_t> RGBA) {
    // The converted copy dies when this returns, so upload() must be done with the pointer by
    // then.
    std::vector<std::uint8_t> premultiplied = premultiplyRgba(RGBA);
    upload(premultiplied.data());
}

void Texture::uploadFromBitmap(const Bitmap& BITMAP, int MIP_LEVEL) {
    // Compares the sides, not just the byte count: a 32 x 64 bitmap has as many bytes as a 64 x 32
    // texture needs.
    if (BITMAP.width() != _width || BITMAP.height() != _height) {
        if (!check("Texture.uploadFromBitmap")) return;
        gpuLog("Texture.uploadFromBitmap: a " + std::to_string(BITMAP.width()) + " x " +
               std::to_string(BITMAP.height()) + " bitmap for a " + std::to_string(_width) + " x " +
               std::to_string(_height) + " texture");
        return;
    }
    // An opaque bitmap's pixels are their own premultiplied form: no copy.
    uploadFromPixels(BITMAP.data(), MIP_LEVEL, !BITMAP.transparent());
}

bool Texture::uploadCompressed(std::span<const std::uint8_t> CONTAINER, bool ASYNC) {
    if (!check("Texture.uploadCompressed")) return false;
    std::string error;
    auto parsed = CompressedTexture::parse(CONTAINER, error);
    // A failed parse skips this test and keeps its own error text; a mismatch empties parsed, so
    // both leave through the one refusal below.
    if (parsed && (parsed->format != _format || parsed->width != _width || parsed->height != _height)) {
        error = "a " + std::string(textureFormatName(parsed->format)) + " container of " +
                std::to_string(parsed->width) + " x " + std::to_string(parsed->height) + " does not fit a " +
                std::string(textureFormatName(_format)) + " texture of " + std::to_string(_width) + " x " +
                std::to_string(_height);
        parsed.reset();
    }
    if (!parsed) {
        gpuLog("Texture.uploadCompressed: " + error);
        return false;
    }
    // Here the pixels are in place on return, and no signalTextureReady is dispatched by this
    // branch.
    if (!ASYNC) {
        receive(parsed->decode());
        return true;
    }
    // The worker gets its own copy of the bytes (the caller may drop them now) and nothing it could be the
    // last owner of; the result comes back through the queue to a texture that may be gone by then.
    std::vector<std::uint8_t> bytes(CONTAINER.begin(), CONTAINER.end());
    MainThreadQueue* queue = _shared->queue;
    // Weak, so a pending job does not keep the texture alive.
    std::weak_ptr<Texture> self = weak_from_this();
    auto job = [bytes = std::move(bytes), queue, self]() mutable {
        std::string ignored;
        // These bytes already parsed once on the calling thread, hence the ignored error text.
        auto container = CompressedTexture::parse(bytes, ignored);
        // Shared, so copying the callback does not copy the pixels.
        auto pixels = std::make_shared<std::vector<std::uint8_t>>(container->decode());
        queue->post([self, pixels] {
            std::shared_ptr<Texture> texture = self.lock();
            // The texture may have been disposed, or its context lost, while the job waited; the
            // result is then dropped without a signal.
            if (!texture || !texture->usable()) return;
            texture->receive(*pixels);
            texture->signalTextureReady.dispatch();
        });
    };
    // Without a worker the decoding itself runs from the queue, which then gets the result as a
    // second entry.
    if (_shared->worker)
        _shared->worker->run(std::move(job));
    else
        queue->post(std::move(job));
    // True means accepted, not finished: _uploaded is set only once receive() has run, just before
    // the signal.
    return true;
}

void Texture::receive(const std::vector<std::uint8_t>& PIXELS) {
    upload(PIXELS.data());
    _uploaded = true;
}

} // namespace platform
