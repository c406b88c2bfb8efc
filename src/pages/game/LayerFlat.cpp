/*
 * Places one sprite as the ground of a race and draws it with its own short routine, without
 * blending. If there is no atlas, no sprite is made and draw returns early.
 */
#include "pages/game/LayerFlat.h"

#include "core/GPUManager.h"
#include "core/GPUStage.h"
#include "pages/game/TilePlacement.h"

LayerFlat::LayerFlat(const nlohmann::json& RACE, std::shared_ptr<GPUAtlas> ATLAS)
    : GPULayer(std::move(ATLAS), GPUManager::PROG_FLAT) {
    if (!_atlas0) return;
    flat = addChild(TilePlacement(RACE).flat(*_atlas0));
}

void LayerFlat::draw() {
    if (_destroyed || !_stage || !_gpuContext || !_vertexBuffer || !_indexBuffer || !_atlas0) return;
    using platform::VertexBufferFormat;
    // The three attributes are float pairs in the same buffer, starting at floats 0, 2 and 4 of a
    // vertex.
    _gpuContext->setVertexBufferAt(0, _vertexBuffer, 0, VertexBufferFormat::FLOAT_2);
    _gpuContext->setVertexBufferAt(1, _vertexBuffer, 2, VertexBufferFormat::FLOAT_2);
    _gpuContext->setVertexBufferAt(2, _vertexBuffer, 4, VertexBufferFormat::FLOAT_2);
    // Opaque ground: nothing below needs blending in.
    _stage->setProgram(programId0, platform::BlendFactor::ONE, platform::BlendFactor::ZERO);
    _stage->setTexture(_atlas0->texture);
    // A quad is two triangles, so one child gives a count of 2.
    _gpuContext->drawTriangles(_indexBuffer, 0, 2 * _childrenCount[0]);
}

void LayerFlat::destroy() {
    flat = nullptr;
    GPULayer::destroy();
}
