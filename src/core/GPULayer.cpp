/*
 * Draws many sprites with at most one draw call per channel, a channel being an atlas with its
 * program. _children, the quads in _vertexData and the sprites' ids share one order, sorted by
 * channel, so a sprite's id is also the index of its quad. addChild and removeChild keep the three
 * in step; prepare then rewrites the quads of dirty sprites and uploads them, and draw issues the
 * calls. init must supply the GPU context before prepare can create buffers, and prepare must run
 * before draw.
 */
#include "core/GPULayer.h"

#include "core/GPUStage.h"
#include "debug.h"
#include "platform/Platform.h"

// Scratch space shared by the layers; updateChildVertexData resets it for each sprite.
Matrix GPULayer::tempMatrix;

GPULayer::GPULayer(std::shared_ptr<GPUAtlas> ATLAS0, unsigned PROGRAM_ID0, std::shared_ptr<GPUAtlas> ATLAS1,
                   unsigned PROGRAM_ID1, std::shared_ptr<GPUAtlas> ATLAS2, unsigned PROGRAM_ID2)
    : programId0(PROGRAM_ID0), programId1(PROGRAM_ID1), programId2(PROGRAM_ID2), _atlas0(std::move(ATLAS0)),
      _atlas1(std::move(ATLAS1)), _atlas2(std::move(ATLAS2)) {}

GPULayer::~GPULayer() {
    // A layer dropped without destroy still hands its sprites back.
    if (!_destroyed) GPULayer::destroy();
}

// Works once: a call that finds no context still counts, and a later one does not try again.
void GPULayer::init(GPUStage& STAGE) {
    if (_inited) return;
    _inited = true;
    _stage = &STAGE;
    _gpuContext = STAGE.gpuContext;
    // Sprites may have been added and even prepared before there was a context. This makes the
    // next prepare build the buffers and upload everything.
    _syncBuffers = true;
    if (!_gpuContext) {
        debug("GPULayer: the stage has no GPU context");
        return;
    }
    for (const auto* atlas : {&_atlas0, &_atlas1, &_atlas2})
        if (*atlas) (*atlas)->uploadTexture(*_gpuContext);
}

void GPULayer::destroy() {
    if (_destroyed) return;
    // Set first, so that a nested destroy returns at once and addChild refuses sprites while the
    // layer is being taken down.
    _destroyed = true;
    if (!_delayTween.empty()) {
        if (platform::Platform* platform = platform::Platform::instance())
            platform->tweens().kill(_delayTween);
        _delayTween = {};
    }
    std::vector<GPUSprite*> sprites;
    // The list is emptied before the walk and each sprite loses its layer before its destroy, so a
    // removeChild made from there is turned away and cannot change the list being walked.
    sprites.swap(_children);
    for (GPUSprite* sprite : sprites) {
        sprite->layer = nullptr;
        sprite->destroy();
    }
    _vertexData.clear();
    _indexData.clear();
    _childrenCount = {};
    numChildren = 0;
    if (_vertexBuffer) _vertexBuffer->dispose();
    if (_indexBuffer) _indexBuffer->dispose();
    _vertexBuffer.reset();
    _indexBuffer.reset();
    _stage = nullptr;
    _gpuContext.reset();
    _atlas0.reset();
    _atlas1.reset();
    _atlas2.reset();
}

// Appends the sprite to the end of its channel. It must not sit in a layer already, as it is not
// taken out of the old one here. A sprite that is refused is still returned; null comes back only
// for null.
GPUSprite* GPULayer::addChild(GPUSprite* SPRITE, int CHANNEL) {
    if (!SPRITE) {
        debug("GPULayer: addChild without a sprite");
        return nullptr;
    }
    if (CHANNEL < 0 || CHANNEL >= CHANNELS) {
        debug("GPULayer: no channel " + std::to_string(CHANNEL) + "; the sprite is not added");
        return SPRITE;
    }
    if (_destroyed) {
        debug("GPULayer: addChild on a destroyed layer");
        return SPRITE;
    }
    SPRITE->channel = CHANNEL;
    SPRITE->layer = this;
    int position = 0;
    // With counts 2, 1, 3 a new sprite of channel 1 goes to position 3, and the sprites from there
    // on are renumbered.
    for (int k = 0; k <= CHANNEL; ++k)
        position += _childrenCount[k];
    ++_childrenCount[CHANNEL];
    _children.insert(_children.begin() + position, SPRITE);
    for (std::size_t i = position; i < _children.size(); ++i)
        _children[i]->id = static_cast<unsigned>(i);

    GPUTexture::UV uv{};
    if (SPRITE->texture()) uv = SPRITE->texture()->uv;
    float quad[DATA_PER_QUAD];
    for (int corner = 0; corner < 4; ++corner) {
        float* v = quad + corner * DATA_PER_VERTEX;
        // Position, alpha and variable are placeholders: the dirty flag set below makes the next
        // prepare overwrite them. The UVs must be right already, because they are rewritten only
        // when dirtyUV is set.
        v[0] = 1000;
        v[1] = 1000;
        v[2] = static_cast<float>(uv[corner * 2]);
        v[3] = static_cast<float>(uv[corner * 2 + 1]);
        v[4] = 1;
        v[5] = 0;
    }
    _vertexData.insert(_vertexData.begin() + static_cast<std::ptrdiff_t>(position) * DATA_PER_QUAD, quad,
                       quad + DATA_PER_QUAD);

    // Two triangles per quad: quad 2 gets 8, 9, 10 and 8, 10, 11. The indices depend only on the
    // number of quads, so they are appended at the end wherever the sprite went, and removeChild
    // cuts off the last six.
    const auto q = static_cast<std::uint32_t>(_children.size() - 1);
    for (std::uint32_t i : {4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3})
        _indexData.push_back(i);
    ++numChildren;
    _syncBuffers = true;
    SPRITE->dirty = true;
    return SPRITE;
}

// Takes the sprite out without destroying it; it stays with the caller. The id serves as index, so
// it is checked against the list before use.
void GPULayer::removeChild(GPUSprite* SPRITE) {
    if (!SPRITE || SPRITE->layer != this || SPRITE->id >= _children.size() ||
        _children[SPRITE->id] != SPRITE) {
        debug("no children");
        return;
    }
    const std::size_t position = SPRITE->id;
    int channel = CHANNELS - 1;
    std::size_t end = 0;
    // The channel follows from the position: with counts 2, 1, 3 position 2 is below 2 + 1, so
    // channel 1. What passes the loop belongs to the last channel.
    for (int k = 0; k < CHANNELS - 1; ++k) {
        end += _childrenCount[k];
        if (position < end) {
            channel = k;
            break;
        }
    }
    --_childrenCount[channel];
    SPRITE->layer = nullptr;
    _children.erase(_children.begin() + static_cast<std::ptrdiff_t>(position));
    for (std::size_t i = position; i < _children.size(); ++i)
        _children[i]->id = static_cast<unsigned>(i);
    const auto at = _vertexData.begin() + static_cast<std::ptrdiff_t>(position) * DATA_PER_QUAD;
    _vertexData.erase(at, at + DATA_PER_QUAD);
    _indexData.resize(_indexData.size() - 6);
    _syncBuffers = true;
    --numChildren;
}

// With counts 2, 1, 3 channel 2 starts at index 18.
int GPULayer::channelFirstIndex(int CHANNEL) const {
    int before = 0;
    for (int k = 0; k < CHANNEL; ++k)
        before += _childrenCount[k];
    return 6 * before;
}

// The buffers are made for an exact number of quads, so a changed count needs new ones. Only the
// indices are uploaded here; the new vertex buffer is empty until prepare fills it.
void GPULayer::syncBuffers() {
    if (_vertexBuffer) _vertexBuffer->dispose();
    if (_indexBuffer) _indexBuffer->dispose();
    _vertexBuffer.reset();
    _indexBuffer.reset();
    if (!_gpuContext) return;
    _vertexBuffer = _gpuContext->createVertexBuffer(static_cast<int>(_vertexData.size() / DATA_PER_VERTEX),
                                                    DATA_PER_VERTEX);
    _indexBuffer = _gpuContext->createIndexBuffer(static_cast<int>(_indexData.size()));
    _indexBuffer->uploadFromVector(_indexData, 0, static_cast<int>(_indexData.size()));
}

// True when vertices were uploaded. An emptied layer returns early with its old buffers and
// _syncBuffers still set; draw then skips its channels because their counts are 0.
bool GPULayer::prepare() {
    if (numChildren == 0 || _destroyed) return false;
    bool changed = updateChildVertexData();
    if (_syncBuffers) {
        syncBuffers();
        _syncBuffers = false;
        _syncedWhole = true;
        changed = true;
    }
    // If quads 3 and 5 changed, first is 3 and end 6: three quads go up, 12 vertices starting at
    // vertex 12. After a rebuild the whole array must go, since a new buffer holds nothing.
    if (changed && _vertexBuffer) {
        // Only the quads from the first changed one to the last: the rest of the buffer holds already.
        const std::size_t first = _syncedWhole ? 0 : _dirtyFirst;
        const std::size_t end = _syncedWhole ? _children.size() : _dirtyEnd;
        _syncedWhole = false;
        _dirtyFirst = _dirtyEnd = 0;
        if (end > first) {
            const std::span<const float> quads(_vertexData.data() + first * DATA_PER_QUAD,
                                               (end - first) * DATA_PER_QUAD);
            _vertexBuffer->uploadFromVector(quads, static_cast<int>(first * 4),
                                            static_cast<int>((end - first) * 4));
        }
        return true;
    }
    return false;
}

// For a tileable sprite this reads the corner positions from the vertex data, so they must be
// written first. A quad 160 wide with a frame width of 64 gets u 2.5 at its right edge.
void GPULayer::writeUV(GPUSprite& SPRITE, std::size_t OFFSET) {
    float* v = _vertexData.data() + OFFSET;
    if (!SPRITE.tileable) {
        GPUTexture::UV uv{};
        if (SPRITE.texture()) uv = SPRITE.texture()->uv;
        for (int corner = 0; corner < 4; ++corner) {
            v[corner * DATA_PER_VERTEX + 2] = static_cast<float>(uv[corner * 2]);
            v[corner * DATA_PER_VERTEX + 3] = static_cast<float>(uv[corner * 2 + 1]);
        }
        return;
    }
    // The texture repeats once per frame size, measured from corner 1 (left-top).
    const Utils::Rect f = SPRITE.frame();
    auto X = [&](int CORNER) { return static_cast<double>(v[CORNER * DATA_PER_VERTEX]); };
    auto Y = [&](int CORNER) { return static_cast<double>(v[CORNER * DATA_PER_VERTEX + 1]); };
    const double uvs[8] = {0,
                           (Y(0) - Y(1)) / f.height,
                           0,
                           0,
                           (X(2) - X(1)) / f.width,
                           0,
                           (X(3) - X(1)) / f.width,
                           (Y(3) - Y(1)) / f.height};
    for (int corner = 0; corner < 4; ++corner) {
        v[corner * DATA_PER_VERTEX + 2] = static_cast<float>(uvs[corner * 2]);
        v[corner * DATA_PER_VERTEX + 3] = static_cast<float>(uvs[corner * 2 + 1]);
    }
}

bool GPULayer::updateChildVertexData() {
    bool changed = false;
    for (GPUSprite* sprite : _children) {
        if (!sprite->dirty) continue;
        sprite->dirty = false;
        // The range is half open, from _dirtyFirst up to but not including _dirtyEnd. The first
        // changed sprite sets both ends, whatever they held before.
        if (!changed || sprite->id < _dirtyFirst) _dirtyFirst = sprite->id;
        if (!changed || sprite->id + 1 > _dirtyEnd) _dirtyEnd = sprite->id + 1;
        changed = true;
        const std::size_t offset = static_cast<std::size_t>(sprite->id) * DATA_PER_QUAD;
        float* v = _vertexData.data() + offset;
        if (sprite->visible()) {
            tempMatrix.identity();
            sprite->getTransformMatrix(tempMatrix);
            double w = 0, h = 0;
            if (sprite->texture()) {
                w = sprite->texture()->rect.width;
                h = sprite->texture()->rect.height;
            }
            // Corner order is left-bottom, left-top, right-top, right-bottom, in the texture's own
            // size; writeUV and the index pattern rely on it. Scale and place come from the
            // matrix.
            const double corners[8] = {0, h, 0, 0, w, 0, w, h};
            for (int corner = 0; corner < 4; ++corner) {
                float* p = v + corner * DATA_PER_VERTEX;
                const double cx = corners[corner * 2], cy = corners[corner * 2 + 1];
                p[0] = static_cast<float>(tempMatrix.transformX(cx, cy));
                p[1] = static_cast<float>(tempMatrix.transformY(cx, cy));
                p[4] = static_cast<float>(sprite->alpha());
                p[5] = static_cast<float>(sprite->variable());
            }
        } else {
            for (int corner = 0; corner < 4; ++corner) {
                float* p = v + corner * DATA_PER_VERTEX;
                // A hidden sprite keeps its quad, shrunk to a point, so that the ids and index
                // ranges of the others stay valid.
                p[0] = p[1] = p[4] = 0;
            }
        }
        // Reached only for dirty sprites: a change of UVs alone needs both flags set.
        if (sprite->dirtyUV) {
            writeUV(*sprite, offset);
            sprite->dirtyUV = false;
        }
    }
    return changed;
}

// Channel 0 is drawn first and channel 2 last; onTouch walks the opposite way, so that later
// sprites get the touch first.
void GPULayer::draw() {
    if (!bindStreams()) return;
    const std::shared_ptr<GPUAtlas>* atlases[3] = {&_atlas0, &_atlas1, &_atlas2};
    const unsigned programs[3] = {programId0, programId1, programId2};
    for (int k = 0; k < 3; ++k)
        drawChannel(k, *atlases[k], programs[k]);
}

bool GPULayer::bindStreams() {
    if (_destroyed || !_stage || !_gpuContext || !_vertexBuffer || !_indexBuffer) return false;
    using platform::VertexBufferFormat;
    // The third argument is the offset in floats within a vertex: position at 0, UV at 2, alpha
    // with variable at 4, as addChild and updateChildVertexData write them.
    _gpuContext->setVertexBufferAt(0, _vertexBuffer, 0, VertexBufferFormat::FLOAT_2);
    _gpuContext->setVertexBufferAt(1, _vertexBuffer, 2, VertexBufferFormat::FLOAT_2);
    _gpuContext->setVertexBufferAt(2, _vertexBuffer, 4, VertexBufferFormat::FLOAT_2);
    return true;
}

// Relies on bindStreams having checked the stage, context and buffers. The atlas's texture is read
// at each draw, so one set by a later upload is picked up.
void GPULayer::drawChannel(int CHANNEL, const std::shared_ptr<GPUAtlas>& ATLAS, unsigned PROGRAM) {
    if (!ATLAS || _childrenCount[CHANNEL] == 0) return;
    _stage->setProgram(PROGRAM);
    _stage->setTexture(ATLAS->texture);
    _gpuContext->drawTriangles(_indexBuffer, channelFirstIndex(CHANNEL), 2 * _childrenCount[CHANNEL]);
}

// The topmost sprite that is hit and accepts the touch ends the search, but the walk goes on so
// that sprites below with a touch begun get "mouseOut". A layer destroyed on the way reports
// false, even if the touch was handled.
bool GPULayer::onTouch(const std::string& PHASE, double X, double Y, int DELTA, bool PRIMARY_TOUCH, int) {
    if (!PRIMARY_TOUCH || _destroyed) return false;
    // A handler may drop the last reference to this layer: hold it through the walk.
    const std::shared_ptr<GPULayer> hold = weak_from_this().lock();
    bool handled = false;
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(_children.size()) - 1; i >= 0; --i) {
        if (_destroyed) return false;
        // Handlers may have taken sprites out: go on from the end of what is left.
        if (static_cast<std::size_t>(i) >= _children.size()) {
            // The loop's decrement follows: if a handler left 2 sprites, i becomes 2 here and 1 on
            // the next round.
            i = static_cast<std::ptrdiff_t>(_children.size());
            continue;
        }
        GPUSprite* sprite = _children[i];
        if (!sprite->touchable || !sprite->visible()) continue;
        if (!handled && sprite->hitTest(X, Y)) {
            // The handler may destroy the sprite, so the pointer is not used again after this
            // call.
            if (sprite->onTouch(PHASE, X, Y, DELTA)) handled = true;
        } else if (sprite->touchBeginTime != -1) {
            sprite->onTouch("mouseOut", X, Y, DELTA);
        }
    }
    return _destroyed ? false : handled;
}
