/*
 * Runs the layer list in both directions: drawing goes from the first layer to the last, touches
 * from the last to the first until one layer takes them. Drawing prepares the visible layers,
 * loads the shared registers, then lets each layer draw through setProgram and setTexture, which
 * skip calls the cache shows to be redundant. That cache must be reset whenever the context's real
 * state is no longer known. Released sprites are freed only when no touch is being handled.
 */
#include "core/GPUStage.h"

#include "Engine.h"
#include "core/GPUManager.h"
#include "core/GPUText.h"
#include "debug.h"

#include <algorithm>

int GPUStage::isUI = -1;
std::array<float, 4> GPUStage::fontData{};
std::array<float, 16> GPUStage::fontColors{};
int GPUStage::_programId = -1;
std::optional<platform::BlendFactor> GPUStage::_blendSource;
std::optional<platform::BlendFactor> GPUStage::_blendDest;
std::weak_ptr<platform::Texture> GPUStage::_texture;
bool GPUStage::_textureSet = false;

using platform::ProgramType;

GPUStage::Matrix4 GPUStage::identity4() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

GPUStage::Matrix4 GPUStage::multiply(const Matrix4& A, const Matrix4& B) {
    // B · A: A applies first to a column vector.
    Matrix4 out{};
    // If A moves by 5 and B doubles, the offset becomes 10, so x = 1 maps to 12.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += B[r * 4 + k] * A[k * 4 + c];
            out[r * 4 + c] = sum;
        }
    return out;
}

GPUStage::GPUStage(Engine* OVERLAY, platform::GPUSurface* SURFACE, Utils::Rect RECT, double SCALE)
    : _surface(SURFACE), _overlay(OVERLAY), _rect(RECT), _scale(SCALE > 0 ? SCALE : 1) {
    // Written as a negation so that NaN is caught too; onTouch and the matrix below divide by the
    // scale.
    if (!(SCALE > 0)) debug("GPUStage: scale " + std::to_string(SCALE) + " is not positive; 1 is used");
    if (_surface) {
        _surface->x = static_cast<float>(_rect.x);
        _surface->y = static_cast<float>(_rect.y);
    }
    recreateContext();
    // Translate by (-W/2/s, -H/2/s), scale by (2/W, -2/H), then by (s, s).
    const double w = _rect.width, h = _rect.height, s = _scale;
    // Without a size the matrix stays the identity, which avoids dividing by zero.
    if (w > 0 && h > 0) {
        const double sx = 2 / w * s, sy = -2 / h * s;
        // For width 800 and scale 2, sx is 0.005 and the offset -1, so logical x 0 maps to -1 and
        // 400 to 1. The negative sy puts y = 0 at the top.
        _modelViewMatrix = {sx, 0, 0, sx * (-w / 2 / s), 0, sy, 0, sy * (-h / 2 / s), 0, 0, 1, 0, 0, 0, 0, 1};
    }
}

void GPUStage::resetCache() {
    isUI = -1;
    _programId = -1;
    _blendSource.reset();
    _blendDest.reset();
    _texture.reset();
    // Tells "nothing recorded" from "no texture recorded", since the weak pointer is empty in both
    // cases.
    _textureSet = false;
}

void GPUStage::recreateContext() {
    // A new context has none of the recorded state; a stale cache would suppress calls it needs.
    resetCache();
    if (_surface) gpuContext = _surface->context();
    const double smoothing = GPUText::SMOOTHING, outline = GPUText::OUTLINE;
    // Copies the GPUText settings as they are now, so a later change to them does not reach
    // fontData by itself. The initial values give 0.45, 0.1, 3 and 0.15.
    fontData = {static_cast<float>(GPUText::BASE - smoothing), static_cast<float>(2 * smoothing), 3,
                static_cast<float>(GPUText::OUTLINE_ALPHA)};
    // Four registers of four floats, in the order of GPUText's WHITE, RED, GREEN and BLUE. The
    // fourth value of the first is 1.15 with the initial settings.
    fontColors = {1,
                  1,
                  1,
                  static_cast<float>(1 + smoothing + outline),
                  1,
                  0.4F,
                  0.26666666666666666F,
                  1,
                  0.4F,
                  0.8F,
                  0.4F,
                  1,
                  0.2F,
                  0.6F,
                  0.7333333333333333F,
                  1};
    if (!gpuContext) {
        if (_surface) debug("GPUStage: the surface has no GPU context yet");
        return;
    }
    if (_rect.width > 0 && _rect.height > 0)
        gpuContext->configureBackBuffer(static_cast<int>(_rect.width), static_cast<int>(_rect.height), 0,
                                        false);
    gpuContext->setCulling(platform::TriangleFace::NONE);
    gpuContext->setDepthTest(false, platform::CompareMode::ALWAYS);
    gpuContext->setErrorChecking(Engine::PLATFORM == "win");
}

void GPUStage::draw(const Matrix4& CAMERA) {
    // Set before any layer prepares, so that prepare already finds this frame's camera.
    _cameraMatrix = multiply(_modelViewMatrix, CAMERA);
    // A prepare or draw may take layers off the stage: walk a copy.
    const std::vector<std::shared_ptr<GPULayer>> layers = _layers;
    for (const auto& layer : layers)
        if (layer->visible) layer->prepare();
    if (gpuContext) {
        gpuContext->clear(1, 1, 1, 1);
        gpuContext->setProgramConstantsFromVector(ProgramType::VERTEX, 4, fontColors, 4);
        gpuContext->setProgramConstantsFromVector(ProgramType::FRAGMENT, 0, fontData, 1);
        // Forces the first drawn layer to upload its matrix: the camera may have changed since the
        // last frame even if the kind of layer did not.
        isUI = -1;
        for (const auto& layer : layers) {
            // Visibility is tested again because a prepare may have changed it.
            if (!layer->visible || layer->numChildren == 0) continue;
            const int wanted = layer->isUI ? 1 : 0;
            // Neighbouring layers of one kind share an upload; two world layers followed by a UI
            // layer need two.
            if (isUI != wanted) {
                const Matrix4& m = layer->isUI ? _modelViewMatrix : _cameraMatrix;
                std::array<float, 16> rows{};
                for (int i = 0; i < 16; ++i)
                    rows[i] = static_cast<float>(m[i]);
                gpuContext->setProgramConstantsFromMatrix(ProgramType::VERTEX, 0, rows);
                isUI = wanted;
            }
            layer->draw();
        }
        gpuContext->present();
    }
    // A draw started from a touch handler leaves the freeing to the end of that touch.
    if (_touchDepth == 0) GPUSprite::freeReleased();
}

void GPUStage::onTouch(const std::string& PHASE, double X, double Y, int DELTA, bool PRIMARY_TOUCH,
                       int TOUCH_ID) {
    const double x = X / _scale, y = Y / _scale;
    // A counter and not a flag, because a handler may start another touch before this one ends.
    ++_touchDepth;
    signalTouch.dispatch(PHASE, x, y, DELTA, PRIMARY_TOUCH, TOUCH_ID);
    // The snapshot holds the layers alive: a handler may destroy and drop its own layer or page.
    std::vector<std::shared_ptr<GPULayer>> tempLayers;
    // Built after the signal, so layers its listeners added or removed are taken into account.
    for (auto it = _layers.rbegin(); it != _layers.rend(); ++it)
        if ((*it)->touchable) tempLayers.push_back(*it);
    for (const auto& layer : tempLayers) {
        // An earlier handler may have destroyed this layer; the snapshot keeps only the object
        // alive.
        if (layer->destroyed()) continue;
        if (layer->onTouch(PHASE, x, y, DELTA, PRIMARY_TOUCH, TOUCH_ID)) break;
    }
    // Layers whose last owner is the snapshot must go before the released sprites are freed.
    tempLayers.clear();
    if (--_touchDepth == 0) GPUSprite::freeReleased();
}

void GPUStage::renumber() {
    for (std::size_t i = 0; i < _layers.size(); ++i)
        _layers[i]->index = static_cast<int>(i);
}

int GPUStage::positionOf(const std::shared_ptr<GPULayer>& LAYER) const {
    if (!LAYER) return -1;
    // The layer's own index first: it is right unless the layer left the stage.
    if (LAYER->index >= 0 && static_cast<std::size_t>(LAYER->index) < _layers.size() &&
        _layers[LAYER->index] == LAYER)
        return LAYER->index;
    // Needed while indices are stale, as between the erase and the renumbering in setLayerBelow.
    const auto it = std::find(_layers.begin(), _layers.end(), LAYER);
    return it == _layers.end() ? -1 : static_cast<int>(it - _layers.begin());
}

void GPUStage::addLayer(const std::shared_ptr<GPULayer>& LAYER) {
    if (!LAYER) {
        debug("GPUStage: addLayer without a layer");
        return;
    }
    _layers.push_back(LAYER);
    // Set before init, so the layer already knows its place when it receives the stage.
    LAYER->index = static_cast<int>(_layers.size()) - 1;
    LAYER->init(*this);
}

void GPUStage::setLayerBelow(const std::shared_ptr<GPULayer>& LAYER_REF,
                             const std::shared_ptr<GPULayer>& TARGET_REF) {
    // Copies: either reference may point into _layers itself, whose elements move below.
    const std::shared_ptr<GPULayer> LAYER = LAYER_REF, TARGET = TARGET_REF;
    const int from = positionOf(LAYER), target = positionOf(TARGET);
    if (from < 0 || target < 0) {
        debug("GPUStage: setLayerBelow with a layer that is not on the stage; the order is kept");
        return;
    }
    // The layer is already in place, either as TARGET itself or directly below it.
    if (from == target || from == target - 1) return;
    _layers.erase(_layers.begin() + from);
    // Looked up again because the erase may have shifted TARGET. Moving A below D in A B C D
    // leaves B C D with D at 2, and the insert gives B C A D.
    const int at = positionOf(TARGET);
    _layers.insert(_layers.begin() + at, LAYER);
    renumber();
}

void GPUStage::setLayerAbove(const std::shared_ptr<GPULayer>& LAYER_REF,
                             const std::shared_ptr<GPULayer>& TARGET_REF) {
    const std::shared_ptr<GPULayer> LAYER = LAYER_REF, TARGET = TARGET_REF;
    const int from = positionOf(LAYER), target = positionOf(TARGET);
    if (from < 0 || target < 0) {
        debug("GPUStage: setLayerAbove with a layer that is not on the stage; the order is kept");
        return;
    }
    if (from == target || from == target + 1) return;
    _layers.erase(_layers.begin() + from);
    // Moving C above A in A B C leaves A B with A at 0; inserting at 1 gives A C B.
    const int at = static_cast<int>(std::find(_layers.begin(), _layers.end(), TARGET) - _layers.begin());
    _layers.insert(_layers.begin() + at + 1, LAYER);
    renumber();
}

void GPUStage::removeLayer(const std::shared_ptr<GPULayer>& LAYER) {
    std::erase(_layers, LAYER);
    // Closes the gap in the indices. The removed layer keeps its old index, which is why
    // positionOf checks the slot before relying on it.
    renumber();
}

void GPUStage::setProgram(unsigned ID, platform::BlendFactor BLEND_SOURCE, platform::BlendFactor BLEND_DEST) {
    if (static_cast<int>(ID) != _programId) {
        // Recorded before the lookup, so repeated requests for a missing program log once until
        // another ID or a cache reset comes between.
        _programId = static_cast<int>(ID);
        std::shared_ptr<platform::Program> program =
            GPUManager::instance ? GPUManager::instance->getProgram(ID) : nullptr;
        if (program && gpuContext)
            gpuContext->setProgram(program);
        else
            debug("GPUStage: no program " + std::to_string(ID));
    }
    // Checked apart from the program, since one program may be used with different blending. After
    // a reset the empty optionals differ from any factor, so the first call gets through.
    if (_blendSource != BLEND_SOURCE || _blendDest != BLEND_DEST) {
        _blendSource = BLEND_SOURCE;
        _blendDest = BLEND_DEST;
        if (gpuContext) gpuContext->setBlendFactors(BLEND_SOURCE, BLEND_DEST);
    }
}

void GPUStage::setTexture(const std::shared_ptr<platform::Texture>& TEXTURE) {
    // Same control block means same texture, even when the old one is gone and its address reused.
    const bool same = _textureSet && !_texture.owner_before(TEXTURE) && !TEXTURE.owner_before(_texture) &&
                      (TEXTURE != nullptr) == !_texture.expired();
    if (same) return;
    // Held weakly, so the cache does not prolong a texture's life.
    _texture = TEXTURE;
    _textureSet = true;
    if (TEXTURE && gpuContext) gpuContext->setTextureAt(0, TEXTURE);
}
