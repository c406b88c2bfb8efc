/*
 * Checks drawing calls before they reach the backend: a public method tests that the context is
 * alive, then its arguments and handles, records what later draws need, and passes on to a virtual
 * hook. A refused call is logged and leaves the recorded state as it was. drawTriangles() works
 * from that record, so program, streams and textures are set before it; it checks them again
 * because a handle can be disposed after it was set. The lost flag sits in the block shared with
 * the handles, so dispose() disables them all at once.
 */
#include "platform/gpu/GPUContext.h"

#include "platform/gpu/GPULog.h"

#include <algorithm>
#include <string>

namespace platform {

namespace {
std::string text(int V) {
    return std::to_string(V);
}
} // namespace

// Keeps one covering range, not a list: adding (4, 2) and then (10, 1) gives [4, 11), which takes
// in the untouched registers 6-9. An empty range is replaced rather than merged, or its initial 0
// would drag first down to 0.
void GPUContext::Dirty::add(int FIRST, int COUNT) {
    if (empty()) {
        first = FIRST;
        end = FIRST + COUNT;
    } else {
        first = std::min(first, FIRST);
        end = std::max(end, FIRST + COUNT);
    }
}

bool GPUContext::checkAlive(std::string_view OPERATION) const {
    if (!_shared->lost) return true;
    gpuLog(std::string(OPERATION) + " ignored: the context was lost (generation " +
           text(_shared->generation) + ")");
    return false;
}

// HANDLE must not be null, so callers test for that first. Ownership is decided by the identity of
// the shared block; the generation numbers only feed the log text.
bool GPUContext::checkHandle(std::string_view OPERATION, const GPUResource* HANDLE) const {
    if (!HANDLE->belongsTo(_shared.get())) {
        gpuLog(std::string(OPERATION) + " ignored: the handle belongs to another context (generation " +
               text(HANDLE->generation()) + ", this is " + text(_shared->generation) + ")");
        return false;
    }
    if (HANDLE->disposed()) {
        gpuLog(std::string(OPERATION) + " ignored: the handle was disposed");
        return false;
    }
    return true;
}

void GPUContext::configureBackBuffer(int WIDTH, int HEIGHT, int ANTI_ALIAS, bool ENABLE_DEPTH_AND_STENCIL) {
    if (!checkAlive("configureBackBuffer")) return;
    // 1 and 4096 are accepted, 0 and 4097 are not. A refused size leaves the previous width and
    // height in place.
    if (WIDTH < 1 || HEIGHT < 1 || WIDTH > MAX_TEXTURE_SIZE || HEIGHT > MAX_TEXTURE_SIZE) {
        gpuLog("configureBackBuffer: " + text(WIDTH) + " x " + text(HEIGHT) + " is outside 1-" +
               text(MAX_TEXTURE_SIZE));
        return;
    }
    _backBufferWidth = WIDTH;
    _backBufferHeight = HEIGHT;
    doConfigureBackBuffer(WIDTH, HEIGHT, ANTI_ALIAS, ENABLE_DEPTH_AND_STENCIL);
}

void GPUContext::setCulling(TriangleFace FACE) {
    if (checkAlive("setCulling")) doSetCulling(FACE);
}

void GPUContext::setDepthTest(bool DEPTH_MASK, CompareMode PASS) {
    if (checkAlive("setDepthTest")) doSetDepthTest(DEPTH_MASK, PASS);
}

void GPUContext::clear(float RED, float GREEN, float BLUE, float ALPHA, float DEPTH, unsigned STENCIL,
                       unsigned MASK) {
    if (checkAlive("clear")) doClear(RED, GREEN, BLUE, ALPHA, DEPTH, STENCIL, MASK);
}

void GPUContext::present() {
    if (!checkAlive("present")) return;
    // A present() called from inside the hook skips this block and goes straight to doPresent(),
    // which prevents endless recursion.
    if (beforePresent && !_inBeforePresent) {
        _inBeforePresent = true;
        // A copy: the hook may replace itself.
        auto hook = beforePresent;
        hook(*this);
        _inBeforePresent = false;
        // The hook gets the context itself and may dispose it, so it is checked again before
        // anything is shown.
        if (!checkAlive("present")) return;
    }
    doPresent();
}

std::shared_ptr<VertexBuffer> GPUContext::createVertexBuffer(int NUM_VERTICES, int DATA_PER_VERTEX) {
    if (!checkAlive("createVertexBuffer")) return deadVertexBuffer(NUM_VERTICES, DATA_PER_VERTEX);
    // The upper limits are 16777216 vertices and 64 floats per vertex. A refused size still yields
    // a handle, so callers need no null test.
    if (NUM_VERTICES < 1 || NUM_VERTICES > (1 << 24) || DATA_PER_VERTEX < 1 || DATA_PER_VERTEX > 64) {
        gpuLog("createVertexBuffer: " + text(NUM_VERTICES) + " vertices of " + text(DATA_PER_VERTEX) +
               " floats is not a buffer size");
        return deadVertexBuffer(NUM_VERTICES, DATA_PER_VERTEX);
    }
    return doCreateVertexBuffer(NUM_VERTICES, DATA_PER_VERTEX);
}

std::shared_ptr<IndexBuffer> GPUContext::createIndexBuffer(int NUM_INDICES) {
    if (!checkAlive("createIndexBuffer")) return deadIndexBuffer(NUM_INDICES);
    if (NUM_INDICES < 1 || NUM_INDICES > (1 << 26)) {
        gpuLog("createIndexBuffer: " + text(NUM_INDICES) + " indices is not a buffer size");
        return deadIndexBuffer(NUM_INDICES);
    }
    return doCreateIndexBuffer(NUM_INDICES);
}

std::shared_ptr<Texture> GPUContext::createTexture(int WIDTH, int HEIGHT, TextureFormat FORMAT,
                                                   bool OPTIMIZE_FOR_RENDER_TO_TEXTURE,
                                                   int STREAMING_LEVELS) {
    if (!checkAlive("createTexture")) return deadTexture(WIDTH, HEIGHT, FORMAT);
    if (WIDTH < 1 || HEIGHT < 1 || WIDTH > MAX_TEXTURE_SIZE || HEIGHT > MAX_TEXTURE_SIZE) {
        gpuLog("createTexture: " + text(WIDTH) + " x " + text(HEIGHT) + " is outside 1-" +
               text(MAX_TEXTURE_SIZE));
        return deadTexture(WIDTH, HEIGHT, FORMAT);
    }
    // Unlike a bad size, these options do not refuse the call: they are logged, dropped, and the
    // texture is still made.
    if (OPTIMIZE_FOR_RENDER_TO_TEXTURE || STREAMING_LEVELS != 0)
        gpuLog(
            "createTexture: render targets and streaming levels are not supported; making a plain texture");
    return doCreateTexture(WIDTH, HEIGHT, FORMAT);
}

std::shared_ptr<Program> GPUContext::createProgram() {
    if (!checkAlive("createProgram")) return deadProgram();
    return doCreateProgram();
}

void GPUContext::setVertexBufferAt(int INDEX, const std::shared_ptr<VertexBuffer>& BUFFER, int BUFFER_OFFSET,
                                   VertexBufferFormat FORMAT) {
    if (!checkAlive("setVertexBufferAt")) return;
    if (INDEX < 0 || INDEX >= STREAMS) {
        gpuLog("setVertexBufferAt: stream " + text(INDEX) + " is outside 0-" + text(STREAMS - 1));
        return;
    }
    // Null is handled before checkHandle(), which would dereference it. The fresh Stream has bound
    // false, which drawTriangles() takes as a deliberate unbinding.
    if (!BUFFER) {
        _streams[INDEX] = Stream{};
        doSetVertexBufferAt(INDEX, nullptr, 0, FORMAT);
        return;
    }
    if (!checkHandle("setVertexBufferAt", BUFFER.get())) return;
    // The format's enum value doubles as its number of floats. With 4 floats in a vertex of 7,
    // offset 3 fits (3 + 4 = 7) and offset 4 does not.
    const int floats = static_cast<int>(FORMAT);
    if (BUFFER_OFFSET < 0 || BUFFER_OFFSET + floats > BUFFER->dataPerVertex()) {
        gpuLog("setVertexBufferAt: " + text(floats) + " floats at offset " + text(BUFFER_OFFSET) +
               " do not fit a vertex of " + text(BUFFER->dataPerVertex()));
        return;
    }
    // The buffer is held weakly, so binding does not keep it alive. bound stays true after the
    // buffer is gone, which lets a draw tell a vanished buffer from an unbound stream.
    _streams[INDEX] = Stream{BUFFER, true, BUFFER_OFFSET, FORMAT};
    doSetVertexBufferAt(INDEX, BUFFER.get(), BUFFER_OFFSET, FORMAT);
}

void GPUContext::setProgramConstantsFromVector(ProgramType TYPE, int FIRST_REGISTER,
                                               std::span<const float> DATA, int NUM_REGISTERS) {
    setConstants("setProgramConstantsFromVector", TYPE, FIRST_REGISTER, DATA, NUM_REGISTERS, false);
}

// Common path of the vector and matrix setters; OPERATION carries the public name into the log.
void GPUContext::setConstants(std::string_view OPERATION, ProgramType TYPE, int FIRST_REGISTER,
                              std::span<const float> DATA, int NUM_REGISTERS, bool FROM_MATRIX) {
    if (!checkAlive(OPERATION)) return;
    const int limit = TYPE == ProgramType::VERTEX ? VERTEX_REGISTERS : FRAGMENT_REGISTERS;
    // A negative count means all whole registers in DATA: 10 floats give 2 registers and the last
    // 2 floats are ignored.
    const int count = NUM_REGISTERS < 0 ? static_cast<int>(DATA.size() / 4) : NUM_REGISTERS;
    // With 128 vertex registers, 2 registers from 126 fit (126 + 2 = 128), but 2 from 127 do not.
    // Nothing is copied in part.
    if (FIRST_REGISTER < 0 || FIRST_REGISTER + count > limit ||
        DATA.size() < static_cast<size_t>(count) * 4) {
        gpuLog(std::string(OPERATION) + ": " + text(count) + " registers from " + text(FIRST_REGISTER) +
               " (" + text(static_cast<int>(DATA.size())) + " floats) do not fit 0-" + text(limit - 1));
        return;
    }
    if (count == 0) return;
    float* shadow = (TYPE == ProgramType::VERTEX ? _vertexConstants.data() : _fragmentConstants.data());
    // Register 5 starts at float 20. The copy must come before constantsChanged(), which expects
    // the shadow to hold the new values.
    std::copy_n(DATA.begin(), count * 4, shadow + FIRST_REGISTER * 4);
    constantsChanged(TYPE, FIRST_REGISTER, count, FROM_MATRIX);
}

void GPUContext::setProgramConstantsFromMatrix(ProgramType TYPE, int FIRST_REGISTER,
                                               const std::array<float, 16>& MATRIX) {
    setConstants("setProgramConstantsFromMatrix", TYPE, FIRST_REGISTER, MATRIX, 4, true);
}

void GPUContext::setProgram(const std::shared_ptr<Program>& PROGRAM) {
    if (!checkAlive("setProgram")) return;
    if (!PROGRAM) {
        gpuLog("setProgram ignored: no program");
        return;
    }
    if (!checkHandle("setProgram", PROGRAM.get())) return;
    // A strong reference, unlike those to buffers and textures: the program outlives the caller's
    // handle, though it can still be disposed while set.
    _program = PROGRAM;
    doSetProgram(PROGRAM.get());
}

void GPUContext::setBlendFactors(BlendFactor SOURCE, BlendFactor DESTINATION) {
    if (checkAlive("setBlendFactors")) doSetBlendFactors(SOURCE, DESTINATION);
}

void GPUContext::setTextureAt(int SAMPLER, const std::shared_ptr<Texture>& TEXTURE) {
    if (!checkAlive("setTextureAt")) return;
    if (SAMPLER < 0 || SAMPLER >= SAMPLERS) {
        gpuLog("setTextureAt: sampler " + text(SAMPLER) + " is outside 0-" + text(SAMPLERS - 1));
        return;
    }
    // A null texture skips the handle check and clears the sampler.
    if (TEXTURE && !checkHandle("setTextureAt", TEXTURE.get())) return;
    _textures[SAMPLER] = TEXTURE;
    doSetTextureAt(SAMPLER, TEXTURE.get());
}

void GPUContext::drawTriangles(const std::shared_ptr<IndexBuffer>& INDEX_BUFFER, int FIRST_INDEX,
                               int NUM_TRIANGLES) {
    if (!checkAlive("drawTriangles")) return;
    if (!INDEX_BUFFER) {
        gpuLog("drawTriangles ignored: no index buffer");
        return;
    }
    if (!checkHandle("drawTriangles", INDEX_BUFFER.get())) return;
    if (!_program || _program->disposed() || !_program->ready()) {
        gpuLog("drawTriangles ignored: no usable program is set");
        return;
    }
    const int indices = INDEX_BUFFER->numIndices();
    // With 12 indices, starting at 3 gives (12 - 3) / 3 = 3 triangles; starting at 4 gives 2 and
    // leaves the spare indices undrawn.
    const int triangles = NUM_TRIANGLES < 0 ? (indices - FIRST_INDEX) / 3 : NUM_TRIANGLES;
    // The sum is widened to long long so that a huge triangle count cannot overflow int and slip
    // past the test.
    if (FIRST_INDEX < 0 || FIRST_INDEX + static_cast<long long>(triangles) * 3 > indices) {
        gpuLog("drawTriangles ignored: " + text(triangles) + " triangles from index " + text(FIRST_INDEX) +
               " pass the end of " + text(indices) + " indices");
        return;
    }
    const AssembledProgram& assembled = _program->assembled();
    for (int s = 0; s < STREAMS; ++s) {
        if (!assembled.attributes[s]) continue;
        if (!_streams[s].bound) continue; // the stream reads (0, 0, 0, 1)
        std::shared_ptr<VertexBuffer> buffer = _streams[s].buffer.lock();
        if (!buffer || !buffer->usable()) {
            gpuLog("drawTriangles ignored: the buffer of stream " + text(s) + " was disposed");
            return;
        }
        // Indices count from 0, so 4 vertices allow a highest index of 3. maxIndex() is not told
        // the drawn range, so the outcome does not depend on which triangles are asked for.
        if (INDEX_BUFFER->maxIndex() >= buffer->numVertices()) {
            gpuLog("drawTriangles ignored: stream " + text(s) + " has " + text(buffer->numVertices()) +
                   " vertices, the indices reach " + std::to_string(INDEX_BUFFER->maxIndex()));
            return;
        }
    }
    // Samplers have no default value as unbound streams do: one that the program uses without an
    // uploaded texture stops the draw.
    for (int s = 0; s < SAMPLERS; ++s) {
        if (!assembled.samplers[s].used) continue;
        std::shared_ptr<Texture> texture = _textures[s].lock();
        if (!texture || !texture->usable() || !texture->uploaded()) {
            gpuLog("drawTriangles ignored: sampler " + text(s) + " has no uploaded texture");
            return;
        }
    }
    // Also stops a negative count: 12 indices from 15 give -1 triangle, and 15 - 3 = 12 passes the
    // range test above.
    if (triangles > 0) doDrawTriangles(*INDEX_BUFFER, FIRST_INDEX, triangles);
}

RgbaImage GPUContext::readBackBuffer() {
    if (!checkAlive("readBackBuffer")) return {};
    return doReadBackBuffer();
}

void GPUContext::dispose(bool RECREATE) {
    if (_shared->lost) return;
    // Set before anything is freed: handles disposed from here on skip release(), and a nested
    // dispose() returns at once, so the callback below runs once.
    _shared->lost = true;
    _program.reset();
    releaseContext();
    if (_onDispose) _onDispose(RECREATE);
}

// An out-of-range register reads as four zeros, without a log line, and a lost context can still
// be read.
std::array<float, 4> GPUContext::vertexConstant(int REGISTER) const {
    std::array<float, 4> value{};
    if (REGISTER >= 0 && REGISTER < VERTEX_REGISTERS)
        std::copy_n(_vertexConstants.begin() + REGISTER * 4, 4, value.begin());
    return value;
}

std::array<float, 4> GPUContext::fragmentConstant(int REGISTER) const {
    std::array<float, 4> value{};
    if (REGISTER >= 0 && REGISTER < FRAGMENT_REGISTERS)
        std::copy_n(_fragmentConstants.begin() + REGISTER * 4, 4, value.begin());
    return value;
}

} // namespace platform
