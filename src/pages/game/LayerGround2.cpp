/*
 * Adds quads to the base layer one atlas at a time, counts each kind, and later draws from those
 * counts. The constructor places background, ground and road in that order, and draw walks the
 * same order, turning the counts into offsets in the shared index buffer. The two orders must
 * match, or a range would be drawn with another atlas's picture. A missing atlas leaves its count
 * at 0, so its range is skipped and the following ones still start at the right quad.
 */
#include "pages/game/LayerGround2.h"

#include "core/GPUManager.h"
#include "core/GPUStage.h"
#include "logic/LayoutJson.h"

LayerGround2::LayerGround2(TrackData* TRACK, const nlohmann::json& RACE, int LEVEL,
                           std::shared_ptr<GPUAtlas> ATLAS_GROUND, std::shared_ptr<GPUAtlas> ATLAS_FLAT,
                           std::shared_ptr<GPUAtlas> ATLAS_ROAD)
    // The flat and road atlases ride as atlases 1 and 2 so the base uploads and releases them; every quad
    // stays in channel 0, and draw picks the atlas per range.
    : GPULayer(std::move(ATLAS_GROUND), GPUManager::PROG_DEFAULT, std::move(ATLAS_FLAT),
               GPUManager::PROG_FLAT, std::move(ATLAS_ROAD), GPUManager::PROG_DEFAULT) {
    TilePlacement placement(RACE);
    if (_atlas1) {
        flat = addChild(placement.flat(*_atlas1));
        _flatCount = 1;
    }
    if (_atlas0) {
        GPUAtlas& ground = *_atlas0;
        placement.visit(
            LEVEL, [&](const nlohmann::json& ENTRY, const nlohmann::json& LIB, TilePlacement::Point ORIGIN) {
                addChild(TilePlacement::tile(ground, layoutText(LIB, "id"), LIB, ENTRY, ORIGIN));
                ++_groundCount;
            });
    }
    if (_atlas2) _roadCount = RoadTiles::add(placement, TRACK, *_atlas2, *this, _animSpeeds);
}

void LayerGround2::draw() {
    if (_destroyed || !_stage || !_gpuContext || !_vertexBuffer || !_indexBuffer) return;
    using platform::VertexBufferFormat;
    _gpuContext->setVertexBufferAt(0, _vertexBuffer, 0, VertexBufferFormat::FLOAT_2);
    _gpuContext->setVertexBufferAt(1, _vertexBuffer, 2, VertexBufferFormat::FLOAT_2);
    _gpuContext->setVertexBufferAt(2, _vertexBuffer, 4, VertexBufferFormat::FLOAT_2);
    struct Range {
        const std::shared_ptr<GPUAtlas>& atlas;
        unsigned program;
        int count;
    };
    const Range ranges[3] = {{_atlas1, programId1, _flatCount},
                             {_atlas0, programId0, _groundCount},
                             {_atlas2, programId2, _roadCount}};
    int first = 0;
    for (const Range& range : ranges) {
        if (range.atlas && range.count > 0) {
            _stage->setProgram(range.program);
            _stage->setTexture(range.atlas->texture);
            // A quad takes six indices and two triangles. With 1 background quad and 200 ground
            // tiles, the ground starts at index 6 with 400 triangles and the road at index 1206.
            _gpuContext->drawTriangles(_indexBuffer, 6 * first, 2 * range.count);
        }
        first += range.count;
    }
}

void LayerGround2::destroy() {
    flat = nullptr;
    _animSpeeds.clear();
    GPULayer::destroy();
}
