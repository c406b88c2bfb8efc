#pragma once
// A picture drawn in code, shown on the GPU stage as one sprite of its own UI layer, in native pixels
// whatever the stage's scale (so text in it stays sharp). The developer overlays are made of it.
#include "platform/raster/Bitmap.h"

#include <memory>
#include <string>

class GPUAtlas;
class GPULayer;
class GPUStage;

class GPUPictureLayer {
public:
    GPUPictureLayer() = default;
    ~GPUPictureLayer();
    GPUPictureLayer(const GPUPictureLayer&) = delete;
    GPUPictureLayer& operator=(const GPUPictureLayer&) = delete;

    // Adds the layer on top of STAGE with PICTURE as its texture. Again after a context loss, once the
    // stage has the new context (detach first).
    void attach(GPUStage& STAGE, const std::string& NAME, const platform::Bitmap& PICTURE);
    // Takes the layer off the stage and releases it and its texture.
    void detach();
    // Replaces the picture (same size) on the GPU.
    void upload(const platform::Bitmap& PICTURE);
    // Moves the layer back to the top when a page has added layers above it since; below UNDER instead
    // when UNDER is on the stage.
    void keepOnTop(const std::shared_ptr<GPULayer>& UNDER = nullptr);

    GPUStage* stage() const { return _stage; }
    const std::shared_ptr<GPULayer>& layer() const { return _layer; }

private:
    GPUStage* _stage = nullptr;
    std::shared_ptr<GPUAtlas> _atlas;
    std::shared_ptr<GPULayer> _layer;
};
