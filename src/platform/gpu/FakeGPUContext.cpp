/*
 * Stands in for a GPU by writing text: the context and its handles append lines to one shared log
 * and touch no driver. A handle takes its name from the log's counter when it is made, and later
 * calls that use the handle write that name into their lines. The setters for program, blend
 * factors and textures also remember their last value, because a draw copies those values into a
 * Draw record. Nothing is rasterised, so reading the back buffer gives the last clear colour. The
 * log is held by shared pointer, so a handle can still record its release after the context is
 * gone.
 */
#include "platform/gpu/FakeGPUContext.h"

#include "platform/gpu/PixelPacking.h"
#include "utils/NumberText.h"

namespace platform {

namespace {

using Log = FakeGPUContext::Log;

// One counter serves the four kinds of handle, so a vertex buffer followed by an index buffer are
// vb1 and ib2, not vb1 and ib1. Handles made by the dead... methods take a number too.
std::string nextName(Log& LOG, const char* KIND) {
    return KIND + std::to_string(LOG.nextId++);
}

class FakeVertexBuffer : public VertexBuffer {
public:
    // The name is built from the member log, as the parameter has been moved from by then. This
    // relies on log being declared before name.
    FakeVertexBuffer(std::shared_ptr<ContextShared> SHARED, std::shared_ptr<Log> LOG, int N, int PER)
        : VertexBuffer(std::move(SHARED), N, PER), log(std::move(LOG)), name(nextName(*log, "vb")) {}
    // Disposes here and not in a base destructor, where the virtual release() could no longer
    // reach this class.
    ~FakeVertexBuffer() override { dispose(); }
    std::shared_ptr<Log> log;
    std::string name;

protected:
    // Only the range is recorded, in vertices; the data itself is dropped.
    void upload(const float*, int START, int COUNT) override {
        log->calls.push_back("uploadFromVector " + name + " " + std::to_string(START) + " " +
                             std::to_string(COUNT));
    }
    void release() override { log->calls.push_back("dispose " + name); }
};

class FakeIndexBuffer : public IndexBuffer {
public:
    FakeIndexBuffer(std::shared_ptr<ContextShared> SHARED, std::shared_ptr<Log> LOG, int N)
        : IndexBuffer(std::move(SHARED), N), log(std::move(LOG)), name(nextName(*log, "ib")) {}
    ~FakeIndexBuffer() override { dispose(); }
    std::shared_ptr<Log> log;
    std::string name;

protected:
    // START and COUNT are in indices, and the line has the same form as a vertex buffer's, so only
    // the name tells the two apart.
    void upload(const std::uint32_t*, int START, int COUNT) override {
        log->calls.push_back("uploadFromVector " + name + " " + std::to_string(START) + " " +
                             std::to_string(COUNT));
    }
    void release() override { log->calls.push_back("dispose " + name); }
};

class FakeTexture : public Texture {
public:
    FakeTexture(std::shared_ptr<ContextShared> SHARED, std::shared_ptr<Log> LOG, int W, int H,
                TextureFormat F)
        : Texture(std::move(SHARED), W, H, F), log(std::move(LOG)), name(nextName(*log, "tex")) {}
    ~FakeTexture() override { dispose(); }
    std::shared_ptr<Log> log;
    std::string name;
    // Stays empty for a texture that has only been given packed words.
    std::vector<std::uint8_t> pixels; // premultiplied RGBA8 as uploaded
    std::vector<std::uint16_t> words; // a packed texture's words, as handed over

protected:
    // RGBA must hold width * height * 4 readable bytes, since the length is taken from the texture
    // and not passed in.
    void upload(const std::uint8_t* RGBA) override {
        pixels.assign(RGBA, RGBA + static_cast<std::size_t>(width()) * height() * 4);
        log->calls.push_back("upload " + name);
    }
    // Premultiplied where they are kept: no second copy of the whole.
    void uploadStraight(std::span<const std::uint8_t> RGBA) override {
        pixels.assign(RGBA.begin(), RGBA.end());
        premultiplyRgbaInPlace(pixels);
        log->calls.push_back("upload " + name);
    }
    // Takes over the caller's storage without copying the pixels.
    void adopt(std::vector<std::uint8_t>&& PREMULTIPLIED_RGBA) override {
        pixels = std::move(PREMULTIPLIED_RGBA);
        log->calls.push_back("upload " + name);
    }
    // Leaves pixels as it was; a test of a packed texture has to look at words.
    void adoptWords(std::vector<std::uint16_t>&& WORDS) override {
        words = std::move(WORDS);
        log->calls.push_back("upload " + name);
    }
    void release() override { log->calls.push_back("dispose " + name); }
};

class FakeProgram : public Program {
public:
    FakeProgram(std::shared_ptr<ContextShared> SHARED, std::shared_ptr<Log> LOG)
        : Program(std::move(SHARED)), log(std::move(LOG)), name(nextName(*log, "prog")) {}
    ~FakeProgram() override { dispose(); }
    std::shared_ptr<Log> log;
    std::string name;

protected:
    // Nothing is compiled, so linking succeeds for whatever program arrives and the error text is
    // left alone.
    bool link(const AssembledProgram&, std::string&) override {
        log->calls.push_back("upload " + name);
        return true;
    }
    void release() override { log->calls.push_back("dispose " + name); }
};

const char* faceName(TriangleFace FACE) {
    switch (FACE) {
    case TriangleFace::NONE:
        return "none";
    case TriangleFace::FRONT:
        return "front";
    case TriangleFace::BACK:
        return "back";
    case TriangleFace::FRONT_AND_BACK:
        return "frontAndBack";
    }
    // Reached only by a value outside the four enumerators.
    return "none";
}

// The table is indexed by the enumerator's number, so its order has to follow CompareMode. A new
// mode needs its name added at the same position.
const char* compareName(CompareMode MODE) {
    constexpr const char* NAMES[] = {"always", "never",        "less",    "lessEqual",
                                     "equal",  "greaterEqual", "greater", "notEqual"};
    return NAMES[static_cast<int>(MODE)];
}

} // namespace

std::shared_ptr<FakeGPUContext> FakeGPUContext::create(MainThreadQueue& QUEUE, std::string PROFILE) {
    auto shared = std::make_shared<ContextShared>();
    shared->generation = 1;
    // Kept as a plain pointer: the queue has to outlive the shared state that refers to it.
    shared->queue = &QUEUE;
    return std::make_shared<FakeGPUContext>(std::move(shared), std::move(PROFILE));
}

FakeGPUContext::FakeGPUContext(std::shared_ptr<ContextShared> SHARED, std::string PROFILE)
    : GPUContext(std::move(SHARED), std::move(PROFILE)) {}

FakeGPUContext::~FakeGPUContext() {
    // Handles share this object with the context, so those that outlive it can see that it is
    // gone.
    _shared->lost = true;
}

// Matches are copied in call order. The prefix is plain text: "setProgram" also finds the
// setProgramConstants lines, while "setProgram " with a trailing space does not. An empty prefix
// returns the whole log.
std::vector<std::string> FakeGPUContext::callsStartingWith(std::string_view PREFIX) const {
    std::vector<std::string> found;
    for (const std::string& call : _log->calls)
        if (call.starts_with(PREFIX)) found.push_back(call);
    return found;
}

// The anti-alias and depth arguments are not part of the line.
void FakeGPUContext::doConfigureBackBuffer(int WIDTH, int HEIGHT, int, bool) {
    record("configureBackBuffer " + std::to_string(WIDTH) + " " + std::to_string(HEIGHT));
}

void FakeGPUContext::doSetCulling(TriangleFace FACE) {
    record(std::string("setCulling ") + faceName(FACE));
}

void FakeGPUContext::doSetDepthTest(bool DEPTH_MASK, CompareMode PASS) {
    record(std::string("setDepthTest ") + (DEPTH_MASK ? "true " : "false ") + compareName(PASS));
}

void FakeGPUContext::doClear(float R, float G, float B, float A, float, unsigned, unsigned) {
    // Kept for doReadBackBuffer(), which fills its image with it.
    clearColor = {R, G, B, A};
    record("clear " + numberToText(R) + " " + numberToText(G) + " " + numberToText(B) + " " +
           numberToText(A));
}

void FakeGPUContext::doPresent() {
    record("present");
}

// The handle is made first because the line needs its name.
std::shared_ptr<VertexBuffer> FakeGPUContext::doCreateVertexBuffer(int N, int PER) {
    auto buffer = std::make_shared<FakeVertexBuffer>(_shared, _log, N, PER);
    record("createVertexBuffer " + buffer->name + " " + std::to_string(N) + " " + std::to_string(PER));
    return buffer;
}

std::shared_ptr<IndexBuffer> FakeGPUContext::doCreateIndexBuffer(int N) {
    auto buffer = std::make_shared<FakeIndexBuffer>(_shared, _log, N);
    record("createIndexBuffer " + buffer->name + " " + std::to_string(N));
    return buffer;
}

std::shared_ptr<Texture> FakeGPUContext::doCreateTexture(int W, int H, TextureFormat F) {
    auto texture = std::make_shared<FakeTexture>(_shared, _log, W, H, F);
    record("createTexture " + texture->name + " " + std::to_string(W) + " " + std::to_string(H) + " " +
           std::string(textureFormatName(F)));
    return texture;
}

std::shared_ptr<Program> FakeGPUContext::doCreateProgram() {
    auto program = std::make_shared<FakeProgram>(_shared, _log);
    record("createProgram " + program->name);
    return program;
}

// Builds a normal handle and disposes it at once. No create line is recorded, so the log shows a
// difference between a live buffer and this one.
std::shared_ptr<VertexBuffer> FakeGPUContext::deadVertexBuffer(int N, int PER) {
    auto buffer = std::make_shared<FakeVertexBuffer>(_shared, _log, N, PER);
    buffer->dispose();
    return buffer;
}

std::shared_ptr<IndexBuffer> FakeGPUContext::deadIndexBuffer(int N) {
    auto buffer = std::make_shared<FakeIndexBuffer>(_shared, _log, N);
    buffer->dispose();
    return buffer;
}

std::shared_ptr<Texture> FakeGPUContext::deadTexture(int W, int H, TextureFormat F) {
    auto texture = std::make_shared<FakeTexture>(_shared, _log, W, H, F);
    texture->dispose();
    return texture;
}

std::shared_ptr<Program> FakeGPUContext::deadProgram() {
    auto program = std::make_shared<FakeProgram>(_shared, _log);
    program->dispose();
    return program;
}

void FakeGPUContext::doSetVertexBufferAt(int INDEX, VertexBuffer* BUFFER, int OFFSET,
                                         VertexBufferFormat FORMAT) {
    if (!BUFFER) {
        record("setVertexBufferAt " + std::to_string(INDEX) + " null");
        return;
    }
    // The offset is written as given and the format as its enumerator's number.
    record("setVertexBufferAt " + std::to_string(INDEX) + " " + static_cast<FakeVertexBuffer*>(BUFFER)->name +
           " " + std::to_string(OFFSET) + " " + std::to_string(static_cast<int>(FORMAT)));
}

// Records which registers changed but not their values; doDrawTriangles() picks up the first four
// vertex registers itself.
void FakeGPUContext::constantsChanged(ProgramType TYPE, int FIRST, int COUNT, bool FROM_MATRIX) {
    record(std::string(FROM_MATRIX ? "setProgramConstantsFromMatrix " : "setProgramConstantsFromVector ") +
           (TYPE == ProgramType::VERTEX ? "vertex " : "fragment ") + std::to_string(FIRST) + " " +
           std::to_string(COUNT));
}

// PROGRAM must not be null, as its name is read without a test. The name is kept for the draws
// that follow.
void FakeGPUContext::doSetProgram(Program* PROGRAM) {
    _programName = static_cast<FakeProgram*>(PROGRAM)->name;
    record("setProgram " + _programName);
}

void FakeGPUContext::doSetBlendFactors(BlendFactor SOURCE, BlendFactor DESTINATION) {
    blendSource = SOURCE;
    blendDestination = DESTINATION;
    record("setBlendFactors " + std::string(blendFactorName(SOURCE)) + " " +
           std::string(blendFactorName(DESTINATION)));
}

void FakeGPUContext::doSetTextureAt(int SAMPLER, Texture* TEXTURE) {
    // An empty name marks a sampler without a texture, which is how Draw::texture0 reports it; the
    // log line says null instead.
    _textureNames[SAMPLER] = TEXTURE ? static_cast<FakeTexture*>(TEXTURE)->name : "";
    record("setTextureAt " + std::to_string(SAMPLER) + " " + (TEXTURE ? _textureNames[SAMPLER] : "null"));
}

// Takes a snapshot, so state set after the draw does not alter the record. The entry stays in
// draws when clearCalls() empties the log.
void FakeGPUContext::doDrawTriangles(IndexBuffer& INDEX_BUFFER, int FIRST_INDEX, int NUM_TRIANGLES) {
    Draw draw;
    draw.program = _programName;
    draw.indexBuffer = static_cast<FakeIndexBuffer&>(INDEX_BUFFER).name;
    draw.firstIndex = FIRST_INDEX;
    draw.numTriangles = NUM_TRIANGLES;
    draw.source = blendSource;
    draw.destination = blendDestination;
    draw.texture0 = _textureNames[0];
    // Sixteen floats are four registers of four, in register order.
    std::copy_n(_vertexConstants.begin(), 16, draw.matrix.begin());
    draws.push_back(draw);
    record("drawTriangles " + draw.indexBuffer + " " + std::to_string(FIRST_INDEX) + " " +
           std::to_string(NUM_TRIANGLES));
}

RgbaImage FakeGPUContext::doReadBackBuffer() {
    RgbaImage image;
    image.width = _backBufferWidth;
    image.height = _backBufferHeight;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    // Index i % 4 picks the channel, and adding 0.5 before the cast rounds to nearest: a component
    // of 0.5 gives 127.5 + 0.5 = 128.
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>(clearColor[i % 4] * 255.0f + 0.5f);
    return image;
}

void FakeGPUContext::releaseContext() {
    record("dispose context");
}

} // namespace platform
