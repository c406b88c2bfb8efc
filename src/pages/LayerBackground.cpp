#include "pages/LayerBackground.h"

#include "Engine.h"
#include "core/GPUManager.h"
#include "core/GPUStage.h"
#include "debug.h"
#include "pages/PageBase.h"
#include "platform/Platform.h"

#include <cmath>

namespace {
constexpr int OFF_REGISTER = 8;
}

std::shared_ptr<GPUAtlas> LayerBackground::makeAtlas() {
    return std::make_shared<GPUAtlas>("backTile", nullptr,
                                      PageBase::applicationFile(Engine::ASSETS_ROOT + "gui/backTile.png"),
                                      true, false);
}

LayerBackground::LayerBackground(std::shared_ptr<GPUAtlas> ATLAS)
    : GPULayer(std::move(ATLAS), GPUManager::PROG_BACKGROUND) {
    isUI = true;
    touchable = false;
    std::shared_ptr<GPUTexture> tile = _atlas0 ? _atlas0->getTexture() : nullptr;
    if (tile && tile->frame.width > 0 && tile->frame.height > 0) {
        _tw = tile->frame.width;
        _th = tile->frame.height;
    } else {
        // Still a layer, drawing nothing useful, rather than offsets of infinity.
        debug("LayerBackground: the background tile is missing or empty");
    }
    water = GPUSprite::getInstance(tile);
    if (tile) water->setSize(0, 0, Engine::WIDTH, Engine::HEIGHT);
    addChild(water);
}

void LayerBackground::init(GPUStage& STAGE) {
    if (_inited) return;
    GPULayer::init(STAGE);
    if (!_gpuContext) return;
    const auto w = static_cast<float>(Engine::WIDTH / _tw), h = static_cast<float>(Engine::HEIGHT / _th);
    // x, y in clip space; u, v in tiles.
    const std::array<float, 16> quad{-1, 1, 0, 0, 1, 1, w, 0, 1, -1, w, h, -1, -1, 0, h};
    postFilterVertexBuffer = _gpuContext->createVertexBuffer(4, 4);
    postFilterVertexBuffer->uploadFromVector(quad, 0, 4);
    const std::array<std::uint32_t, 6> indices{0, 2, 3, 0, 1, 2};
    postFilterIndexBuffer = _gpuContext->createIndexBuffer(6);
    postFilterIndexBuffer->uploadFromVector(indices, 0, 6);
}

void LayerBackground::draw() {
    if (_destroyed || !_stage || !_gpuContext || !postFilterVertexBuffer || !postFilterIndexBuffer ||
        !_atlas0)
        return;
    using platform::VertexBufferFormat;
    _gpuContext->setVertexBufferAt(0, postFilterVertexBuffer, 0, VertexBufferFormat::FLOAT_2);
    _gpuContext->setVertexBufferAt(1, postFilterVertexBuffer, 2, VertexBufferFormat::FLOAT_2);
    _gpuContext->setVertexBufferAt(2, nullptr);
    _gpuContext->setProgramConstantsFromVector(platform::ProgramType::VERTEX, OFF_REGISTER, off);
    // The tile replaces whatever the surface held.
    _stage->setProgram(programId0, platform::BlendFactor::ONE, platform::BlendFactor::ZERO);
    _stage->setTexture(_atlas0->texture);
    _gpuContext->drawTriangles(postFilterIndexBuffer, 0, 2);
}

void LayerBackground::destroy() {
    // The quad's buffers are not disposed: the engine destroys this layer after its context is lost, and
    // they go with it.
    water = nullptr;
    postFilterVertexBuffer.reset();
    postFilterIndexBuffer.reset();
    GPULayer::destroy();
}

void LayerBackground::setTarget(double POS) {
    _target = _posOrigin + POS;
    // fmod keeps the sign of _target: a negative offset samples the wrapped tile.
    off[0] = static_cast<float>(std::fmod(_target / _tw, 1.0));
}

void LayerBackground::savePos(double DIFF) {
    _posOrigin = std::fmod(_target - DIFF, _tw);
    _target = _posOrigin;
}
