#pragma once
// The one render stage: configures the GPU context, keeps the ordered list of layers, owns the small cache
// of GPU state every layer's draw goes through, fills the registers every program reads (vc0-3 the layer's
// matrix, vc4-7 the text colours, fc0 the text constants) and is where touches enter the renderer.
//
// It works in logical units of SCALE native pixels, origin top-left, y down. The cache is class-wide: there
// is one stage and one context at a time.
#include "core/GPULayer.h"
#include "platform/gpu/GPUContext.h"
#include "platform/gpu/GPUSurface.h"
#include "utils/Signal.h"
#include "utils/Utils.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Engine;

class GPUStage {
public:
    // Row-major 4 x 4 (element (r, c) at 4r + c), applied to column vectors.
    using Matrix4 = std::array<double, 16>;
    static Matrix4 identity4();
    // A then B.
    static Matrix4 multiply(const Matrix4& A, const Matrix4& B);

    // Which matrix vc0-3 hold: -1 none recorded, 0 the camera matrix, 1 the screen matrix.
    static int isUI;
    static std::array<float, 4> fontData;
    static std::array<float, 16> fontColors;

    // Without a surface the stage keeps whatever gpuContext is assigned (tools and tests).
    explicit GPUStage(Engine* OVERLAY = nullptr, platform::GPUSurface* SURFACE = nullptr,
                      Utils::Rect RECT = {}, double SCALE = 1);
    GPUStage(const GPUStage&) = delete;
    GPUStage& operator=(const GPUStage&) = delete;

    void recreateContext();
    // CAMERA acts in clip space, after the screen matrix.
    void draw(const Matrix4& CAMERA = identity4());
    // X and Y in native pixels.
    void onTouch(const std::string& PHASE, double X, double Y, int DELTA = 0, bool PRIMARY_TOUCH = true,
                 int TOUCH_ID = 0);

    void addLayer(const std::shared_ptr<GPULayer>& LAYER);
    // Moves LAYER directly below TARGET; nothing (logged) when either is not on the stage.
    void setLayerBelow(const std::shared_ptr<GPULayer>& LAYER, const std::shared_ptr<GPULayer>& TARGET);
    void setLayerAbove(const std::shared_ptr<GPULayer>& LAYER, const std::shared_ptr<GPULayer>& TARGET);
    // Takes every occurrence out; the layer is neither destroyed nor told.
    void removeLayer(const std::shared_ptr<GPULayer>& LAYER);

    // Each only when it differs from the cache.
    void setProgram(unsigned ID, platform::BlendFactor BLEND_SOURCE = platform::BlendFactor::ONE,
                    platform::BlendFactor BLEND_DEST = platform::BlendFactor::ONE_MINUS_SOURCE_ALPHA);
    // None changes only the record: sampler 0 keeps what it had.
    void setTexture(const std::shared_ptr<platform::Texture>& TEXTURE);

    Engine* overlay() const { return _overlay; }
    const Matrix4& modelViewMatrix() const { return _modelViewMatrix; }
    const std::vector<std::shared_ptr<GPULayer>>& layers() const { return _layers; }
    double scale() const { return _scale; }
    const Utils::Rect& rect() const { return _rect; }

    std::shared_ptr<platform::GPUContext> gpuContext;
    // This frame's world matrix: the screen matrix, then the page camera.
    Matrix4 _cameraMatrix = identity4();
    // (phase, x, y in logical units, delta, primary touch, touch id), before any layer sees the touch.
    Signal<std::string, double, double, int, bool, int> signalTouch;

    // Forgets the cached GPU state, for when something else drew on the context (the start-up splash).
    static void resetCache();

private:
    void renumber();
    int positionOf(const std::shared_ptr<GPULayer>& LAYER) const;

    static int _programId;
    static std::optional<platform::BlendFactor> _blendSource;
    static std::optional<platform::BlendFactor> _blendDest;
    static std::weak_ptr<platform::Texture> _texture;
    static bool _textureSet;

    platform::GPUSurface* _surface = nullptr;
    Engine* _overlay = nullptr;
    Utils::Rect _rect;
    double _scale = 1;
    Matrix4 _modelViewMatrix = identity4();
    std::vector<std::shared_ptr<GPULayer>> _layers;
    int _touchDepth = 0;
};
