#pragma once
// The base of every screen layer: its sprites in one vertex buffer and one index buffer, sorted into five
// channels, channels 0 to 2 drawn with up to three atlas and program pairs, one draw per channel that holds
// sprites. Channels 3 and 4 are for subclasses to draw themselves.
//
// Layers are held by shared_ptr (the page and the stage); destroy() releases what the layer holds and marks
// it destroyed, while the memory stays as long as somebody (a running touch walk) still holds it.
#include "core/GPUAtlas.h"
#include "core/GPUSprite.h"
#include "logic/Matrix.h"
#include "platform/gpu/GPUContext.h"
#include "platform/tween/TweenHandle.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class GPUStage;
class GPUSpriteGroup;

class GPULayer : public std::enable_shared_from_this<GPULayer> {
public:
    static constexpr int DATA_PER_VERTEX = 6;
    static constexpr int DATA_PER_QUAD = 24;
    static constexpr int CHANNELS = 5;

    explicit GPULayer(std::shared_ptr<GPUAtlas> ATLAS0 = nullptr, unsigned PROGRAM_ID0 = 0,
                      std::shared_ptr<GPUAtlas> ATLAS1 = nullptr, unsigned PROGRAM_ID1 = 0,
                      std::shared_ptr<GPUAtlas> ATLAS2 = nullptr, unsigned PROGRAM_ID2 = 0);
    virtual ~GPULayer();
    GPULayer(const GPULayer&) = delete;
    GPULayer& operator=(const GPULayer&) = delete;

    // Acts on its first call only.
    virtual void init(GPUStage& STAGE);
    virtual void destroy();
    virtual bool onTouch(const std::string& PHASE, double X, double Y, int DELTA, bool PRIMARY_TOUCH,
                         int TOUCH_ID);
    // Once per drawn frame, before any layer draws; answers whether anything was uploaded.
    virtual bool prepare();
    virtual void draw();

    GPUSprite* addChild(GPUSprite* SPRITE, int CHANNEL = 0);
    void removeChild(GPUSprite* SPRITE);
    // CHANNEL -1 puts each sprite into its own channel. Defined where the groups are.
    template <typename Group> void addGroup(Group& GROUP, int CHANNEL = 0) {
        for (GPUSprite* sprite : GROUP.sprites)
            addChild(sprite, CHANNEL == -1 ? sprite->channel : CHANNEL);
    }
    template <typename Group> void removeGroup(Group& GROUP) {
        for (GPUSprite* sprite : GROUP.sprites)
            removeChild(sprite);
    }

    bool destroyed() const { return _destroyed; }
    const std::vector<GPUSprite*>& children() const { return _children; }
    const std::vector<float>& vertexData() const { return _vertexData; }
    const std::vector<std::uint32_t>& indexData() const { return _indexData; }
    // First index and triangle count of CHANNEL's quads.
    int channelFirstIndex(int CHANNEL) const;
    int channelCount(int CHANNEL) const { return _childrenCount[CHANNEL]; }

    unsigned programId0 = 0;
    unsigned programId1 = 0;
    unsigned programId2 = 0;
    int numChildren = 0;
    bool isUI = false;
    bool touchable = false;
    bool visible = true;
    int index = -1;

    // Shared scratch matrix of the sprite transforms.
    static Matrix tempMatrix;

protected:
    // Binds the three vertex streams of the layer's buffer; false when there is nothing to draw with.
    bool bindStreams();
    // One draw of CHANNEL's quads with ATLAS and PROGRAM, after bindStreams; nothing for an empty channel or
    // without atlas.
    void drawChannel(int CHANNEL, const std::shared_ptr<GPUAtlas>& ATLAS, unsigned PROGRAM);
    virtual void syncBuffers();
    virtual bool updateChildVertexData();

    std::shared_ptr<GPUAtlas> _atlas0;
    std::shared_ptr<GPUAtlas> _atlas1;
    std::shared_ptr<GPUAtlas> _atlas2;
    // _childrenCount0 ... _childrenCount4.
    std::array<int, CHANNELS> _childrenCount{};
    std::vector<GPUSprite*> _children;
    std::vector<float> _vertexData;
    std::vector<std::uint32_t> _indexData;
    std::shared_ptr<platform::VertexBuffer> _vertexBuffer;
    std::shared_ptr<platform::IndexBuffer> _indexBuffer;
    bool _syncBuffers = false;
    // The quads [_dirtyFirst, _dirtyEnd) changed since the last upload; a fresh buffer takes them all.
    std::size_t _dirtyFirst = 0;
    std::size_t _dirtyEnd = 0;
    bool _syncedWhole = false;
    std::shared_ptr<platform::GPUContext> _gpuContext;
    GPUStage* _stage = nullptr;
    bool _inited = false;
    bool _destroyed = false;
    platform::tween::TweenHandle _delayTween;

private:
    void writeUV(GPUSprite& SPRITE, std::size_t OFFSET);
};
