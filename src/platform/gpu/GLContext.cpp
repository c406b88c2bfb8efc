/*
 * Draws through OpenGL in a context that SDL makes for a window, either core 3.3 or ES 3.0. The
 * context and its handles share one GLCore, which holds the function table, the SDL context and
 * the constant buffers. create() loads the functions and sets the starting state before a handle
 * can exist; later operations bind the context, call GL and then check for errors. Changed
 * constants are only marked, and reach the driver at the next draw. An upload may move a vertex
 * buffer to another storage, so a draw points its streams anew where the storage name has changed.
 */
#include "platform/gpu/GLContext.h"

#include "platform/WindowPixels.h"
#include "platform/gpu/GLFunctions.h"
#include "platform/gpu/GPULog.h"
#include "platform/gpu/PixelPacking.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

namespace platform {

// State shared by the context and its handles, which keeps the function table alive for a handle
// that outlives the context. It has no destructor: create() deletes the SDL context on its own
// failure paths, and releaseContext() deletes that of a finished context.
struct GLCore {
    GLFunctions gl;
    // Not owned; the window has to outlive the context.
    SDL_Window* window = nullptr;
    // Null once releaseContext() has run.
    SDL_GLContext sdl = nullptr;
    std::shared_ptr<ContextShared> shared;
    // True for an ES 3.0 context, false for core 3.3. It decides the shader dialect.
    bool es = false;
    // Whether GL_RGB565 can be used as an internal format; layoutOf() falls back to GL_RGB5
    // otherwise.
    bool rgb565 = false;
    // Mesa merges repeated varying lanes wrongly across programs (see the shader assembler).
    bool laneGuard = false;
    // A core profile cannot draw without a vertex array object. This one is bound in create() and
    // stays bound, so the attribute state set by doSetVertexBufferAt() lives in it.
    GLuint vao = 0;
    // Uniform buffers holding the two constant register files, four floats to a register.
    GLuint vertexConstants = 0;
    GLuint fragmentConstants = 0;
    std::string version;
    std::string renderer;

    // Calls run on whichever context is current; several surfaces may share the thread.
    void bind() const {
        if (SDL_GL_GetCurrentContext() != sdl) SDL_GL_MakeCurrent(window, sdl);
    }

    // With error checking on, logs every pending GL error against OPERATION.
    void check(const char* OPERATION) const {
        // With checking off the errors are left pending, so the first check after it is switched
        // on can report one caused by an earlier call.
        if (!shared->errorChecking) return;
        // GL can hold more than one error flag, and GetError clears one at a time.
        for (GLenum error; (error = gl.GetError()) != GL_NO_ERROR;)
            gpuLog(std::string(OPERATION) + ": " + errorName(error));
    }

    // Static so that create() can name a set-up error before a GLContext exists.
    static std::string errorName(GLenum ERROR) {
        switch (ERROR) {
        case GL_INVALID_ENUM:
            return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE:
            return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION:
            return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY:
            return "GL_OUT_OF_MEMORY";
        default:
            return "GL error " + std::to_string(ERROR);
        }
    }
};

namespace {

// The two sides of a constant block meet at these numbers: create() binds the buffers to them and
// GLProgram::link() the shader blocks. Both must use the same pair.
constexpr GLuint VERTEX_BINDING = 0;
constexpr GLuint FRAGMENT_BINDING = 1;
// Uploads bind textures here, so the units the programs read keep their textures.
constexpr GLenum UPLOAD_UNIT = GL_TEXTURE0 + 15;
// Rows of a texture converted and handed to the driver at once (1 MB of a 4096-pixel-wide picture).
constexpr int UPLOAD_BAND_ROWS = 64;

// A ring of RING storages of the whole size: an upload after a draw goes into the next one, which only the
// draws before the last two such uploads were reading (a layer uploads once a frame), so no write lands in
// storage a queued draw may still read. Only what changed is written: the storage takes the uploaded range
// from the caller and the rest it lacks from the storage before it (a copy inside the driver), which is whole
// but for that range.
class GLVertexBuffer : public VertexBuffer {
public:
    static constexpr int RING = 3;

    GLVertexBuffer(std::shared_ptr<ContextShared> SHARED, std::shared_ptr<GLCore> CORE, int N, int PER)
        : VertexBuffer(std::move(SHARED), N, PER), _core(std::move(CORE)) {
        // A null core makes a dead handle, as deadVertexBuffer() does: no GL object is created and
        // the names stay 0.
        if (!_core) return;
        _core->bind();
        const GLFunctions& gl = _core->gl;
        gl.GenBuffers(RING, _names.data());
        for (GLuint buffer : _names) {
            gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
            // N vertices of PER floats, 4 bytes each. The storages are allocated in full but hold
            // undefined data until an upload.
            gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(N) * PER * 4, nullptr, GL_DYNAMIC_DRAW);
        }
        _core->check("createVertexBuffer");
    }
    // The virtual release() must run while this class still exists, so disposal cannot wait for
    // the base destructor.
    ~GLVertexBuffer() override { dispose(); }
    // The storage the next draw reads.
    GLuint name() const { return _names[static_cast<std::size_t>(_current)]; }
    // A draw since the current storage was last written may still be reading it.
    bool inFlight = false;

protected:
    void upload(const float* DATA, int START, int COUNT) override {
        _core->bind();
        const GLFunctions& gl = _core->gl;
        const int previous = _current;
        // Moves on only if a draw has used the storage since its last write. Several uploads in a
        // row without a draw therefore rewrite the same storage.
        if (inFlight) _current = (_current + 1) % RING;
        inFlight = false;
        const Range written{START, START + COUNT};
        const GLsizeiptr vertexBytes = static_cast<GLsizeiptr>(dataPerVertex()) * 4;
        // Taken after _current may have moved, so it describes the storage about to be written.
        Range& lacking = _stale[static_cast<std::size_t>(_current)];
        // Without a move the storage lacks nothing, and before the first upload there is nothing
        // worth copying.
        if (_current != previous && _written) {
            gl.BindBuffer(GL_COPY_READ_BUFFER, _names[static_cast<std::size_t>(previous)]);
            gl.BindBuffer(GL_COPY_WRITE_BUFFER, name());
            // Copies what lies before and after the uploaded range. Example with 4 vertices: an
            // upload of 0-4 fills storage 0 and marks storages 1 and 2 as lacking {0, 4}. After a
            // draw, an upload of START 1, COUNT 1 moves to storage 1; the parts are {0, 1} and {2,
            // 4}, copied from storage 0, and vertex 1 comes from the caller. Then storage 0 lacks
            // {1, 2} and storage 2 still {0, 4}.
            for (const Range& part : {Range{lacking.first, std::min(lacking.end, written.first)},
                                      Range{std::max(lacking.first, written.end), lacking.end}})
                if (!part.empty())
                    gl.CopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, part.first * vertexBytes,
                                         part.first * vertexBytes, (part.end - part.first) * vertexBytes);
        }
        // Must come after the copy, which reads the range through this reference.
        lacking = {};
        // The other storages now miss the new data as well. The address test leaves out the
        // storage being written.
        for (Range& stale : _stale)
            if (&stale != &lacking) stale = stale.unite(written);
        // The copy above used other binding points, so the array buffer still has to be bound.
        gl.BindBuffer(GL_ARRAY_BUFFER, name());
        gl.BufferSubData(GL_ARRAY_BUFFER, START * vertexBytes, COUNT * vertexBytes, DATA);
        _written = true;
        _core->check("VertexBuffer.uploadFromVector");
    }
    void release() override {
        // The names are generated and cleared together, so the first one stands for them all. A
        // second release finds 0 and does nothing.
        if (!_core || !_names[0]) return;
        _core->bind();
        _core->gl.DeleteBuffers(RING, _names.data());
        // Makes name() return 0, which doDrawTriangles() takes as a sign to leave the stream
        // alone.
        _names.fill(0);
    }

private:
    // Vertices [first, end).
    struct Range {
        int first = 0, end = 0;
        bool empty() const { return end <= first; }
        // The smallest single range covering both, gap included: {0, 1} and {5, 6} give {0, 6}.
        // Being too wide costs some extra copying but never wrong data, because the source of the
        // copy is up to date.
        Range unite(const Range& OTHER) const {
            if (empty()) return OTHER;
            if (OTHER.empty()) return *this;
            return {std::min(first, OTHER.first), std::max(end, OTHER.end)};
        }
    };
    std::shared_ptr<GLCore> _core;
    std::array<GLuint, RING> _names{};
    // What each storage lacks of the newest data; the current one lacks nothing.
    std::array<Range, RING> _stale{};
    int _current = 0;
    // Set by the first upload and never reset; guards against copying from storage that was never
    // filled.
    bool _written = false;
};

class GLIndexBuffer : public IndexBuffer {
public:
    // Unlike a vertex buffer this has a single storage. Binding it also changes the vertex array
    // object's index buffer, which is why a draw binds its own index buffer again.
    GLIndexBuffer(std::shared_ptr<ContextShared> SHARED, std::shared_ptr<GLCore> CORE, int N)
        : IndexBuffer(std::move(SHARED), N), _core(std::move(CORE)) {
        if (!_core) return;
        _core->bind();
        const GLFunctions& gl = _core->gl;
        gl.GenBuffers(1, &name);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(N) * 4, nullptr, GL_STATIC_DRAW);
        _core->check("createIndexBuffer");
    }
    ~GLIndexBuffer() override { dispose(); }
    GLuint name = 0;

protected:
    void upload(const std::uint32_t* DATA, int START, int COUNT) override {
        _core->bind();
        const GLFunctions& gl = _core->gl;
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
        // A full upload replaces the storage, so the driver need not wait for draws still reading
        // the old one. A partial upload has to write into the existing storage to keep the other
        // indices.
        if (START == 0 && COUNT == numIndices())
            gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(COUNT) * 4, DATA, GL_STATIC_DRAW);
        else
            gl.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(START) * 4,
                             static_cast<GLsizeiptr>(COUNT) * 4, DATA);
        _core->check("IndexBuffer.uploadFromVector");
    }
    void release() override {
        // Covers both a dead handle and a repeated release.
        if (!_core || !name) return;
        _core->bind();
        _core->gl.DeleteBuffers(1, &name);
        name = 0;
    }

private:
    std::shared_ptr<GLCore> _core;
};

// The three values TexImage2D needs; format and type must also fit the data given to the later
// TexSubImage2D calls.
struct TextureLayout {
    GLint internal;
    GLenum format;
    GLenum type;
};

// Used both for allocation and for upload, so the two agree on the pixel layout. BGRA and the
// compressed formats share the default case.
TextureLayout layoutOf(TextureFormat FORMAT, bool RGB565) {
    switch (FORMAT) {
    case TextureFormat::BGRA_PACKED_4444:
        return {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4};
    case TextureFormat::BGR_PACKED_565:
        // Only the internal format depends on the flag; the words handed over are 5-6-5 either
        // way.
        return {RGB565 ? GL_RGB565 : GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    default:
        return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}; // the compressed ones arrive decoded
    }
}

class GLTexture : public Texture {
public:
    GLTexture(std::shared_ptr<ContextShared> SHARED, std::shared_ptr<GLCore> CORE, int W, int H,
              TextureFormat F)
        : Texture(std::move(SHARED), W, H, F), _core(std::move(CORE)) {
        // For deadTexture(): name stays 0 and no GL call is made.
        if (!_core) return;
        _core->bind();
        const GLFunctions& gl = _core->gl;
        gl.GenTextures(1, &name);
        // Selecting the upload unit first keeps the bind below from replacing a texture that a
        // program reads.
        gl.ActiveTexture(UPLOAD_UNIT);
        gl.BindTexture(GL_TEXTURE_2D, name);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // Only level 0 is ever stored. Limiting the range to it makes the texture complete, so
        // even a sampler with a mipmap filter can read it.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // These settings apply where no sampler object is bound to the unit; a bound sampler
        // object overrides its filter and wrap modes.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        TextureLayout layout = layoutOf(F, _core->rgb565);
        // Null data allocates the storage and leaves its content undefined until an upload.
        gl.TexImage2D(GL_TEXTURE_2D, 0, layout.internal, W, H, 0, layout.format, layout.type, nullptr);
        _core->check("createTexture");
    }
    ~GLTexture() override { dispose(); }
    GLuint name = 0;

protected:
    void upload(const std::uint8_t* RGBA) override {
        std::span<const std::uint8_t> pixels(RGBA, static_cast<std::size_t>(width()) * height() * 4);
        // The pixels arrive premultiplied already, hence false for the second argument.
        if (packed()) {
            uploadPacked(pixels, false);
            return;
        }
        bindForUpload();
        const GLFunctions& gl = _core->gl;
        const TextureLayout layout = layoutOf(format(), _core->rgb565);
        // Rows are whole 4-byte pixels, so this alignment adds no padding at any width.
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width(), height(), layout.format, layout.type, RGBA);
        _core->check("Texture.upload");
    }
    void uploadStraight(std::span<const std::uint8_t> RGBA) override {
        // Premultiplied (and packed) band by band: no converted copy of the whole picture.
        if (packed()) {
            uploadPacked(RGBA, true);
            return;
        }
        bindForUpload();
        const GLFunctions& gl = _core->gl;
        const TextureLayout layout = layoutOf(format(), _core->rgb565);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        forEachBand(RGBA, [&](int Y, int ROWS, std::span<const std::uint8_t> BAND) {
            // A temporary for one band. TexSubImage2D has taken the data when it returns, so it
            // can be freed before the next band.
            const std::vector<std::uint8_t> premultiplied = premultiplyRgba(BAND);
            gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, Y, width(), ROWS, layout.format, layout.type,
                             premultiplied.data());
        });
        _core->check("Texture.upload");
    }
    void adoptWords(std::vector<std::uint16_t>&& WORDS) override {
        // Moving into a local ends the words' life with this call, whatever the caller does with
        // its emptied vector.
        const std::vector<std::uint16_t> words = std::move(WORDS); // freed once they are in
        // One word per pixel, so row Y starts at word Y * width.
        uploadWordBands([&](int Y, int) { return words.data() + static_cast<std::size_t>(Y) * width(); });
    }
    void release() override {
        if (!_core || !name) return;
        _core->bind();
        _core->gl.DeleteTextures(1, &name);
        name = 0;
    }

private:
    // True for the formats sent as 16-bit words; the rest go up as RGBA8 bytes.
    bool packed() const {
        return format() == TextureFormat::BGRA_PACKED_4444 || format() == TextureFormat::BGR_PACKED_565;
    }
    // Needed before each upload, since another texture may have used the upload unit in between.
    void bindForUpload() {
        _core->bind();
        _core->gl.ActiveTexture(UPLOAD_UNIT);
        _core->gl.BindTexture(GL_TEXTURE_2D, name);
    }
    // BODY(first row, rows, their pixels) for each band of UPLOAD_BAND_ROWS rows of RGBA, top first.
    template <typename Body> void forEachBand(std::span<const std::uint8_t> RGBA, Body&& BODY) const {
        const std::size_t rowBytes = static_cast<std::size_t>(width()) * 4;
        // The last band takes what is left: 150 rows go up as 64, 64 and 22, starting at rows 0,
        // 64 and 128.
        for (int y = 0; y < height(); y += UPLOAD_BAND_ROWS) {
            const int rows = std::min(UPLOAD_BAND_ROWS, height() - y);
            BODY(y, rows, RGBA.subspan(y * rowBytes, rows * rowBytes));
        }
    }
    void uploadPacked(std::span<const std::uint8_t> RGBA, bool PREMULTIPLY) {
        const std::size_t rowBytes = static_cast<std::size_t>(width()) * 4;
        // Declared outside the callback so that the pointer it returns stays valid until the band
        // is uploaded. Later bands reuse the same memory.
        std::vector<std::uint16_t> band;
        uploadWordBands([&](int Y, int ROWS) {
            const auto pixels = RGBA.subspan(Y * rowBytes, ROWS * rowBytes);
            // Four RGBA bytes become one word.
            band.resize(pixels.size() / 4);
            if (format() == TextureFormat::BGRA_PACKED_4444)
                packRgba4444Into(pixels, PREMULTIPLY, band.data());
            else
                packRgb565Into(pixels, PREMULTIPLY, band.data());
            return band.data();
        });
    }
    // WORDS_OF(first row, rows) gives the packed words of each band of UPLOAD_BAND_ROWS rows, top first. The
    // driver converts what it is given through a copy of its own as large: a band at a time, that copy
    // stays small.
    template <typename WordsOf> void uploadWordBands(WordsOf&& WORDS_OF) {
        bindForUpload();
        const GLFunctions& gl = _core->gl;
        const TextureLayout layout = layoutOf(format(), _core->rgb565);
        // Rows are 16-bit words and may end off a 4-byte boundary: at width 3 a row has 6 bytes,
        // and an alignment of 4 would make GL step 8.
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 2);
        for (int y = 0; y < height(); y += UPLOAD_BAND_ROWS) {
            const int rows = std::min(UPLOAD_BAND_ROWS, height() - y);
            const std::uint16_t* words = WORDS_OF(y, rows);
            gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width(), rows, layout.format, layout.type, words);
        }
        _core->check("Texture.upload");
    }

    std::shared_ptr<GLCore> _core;
};

class GLProgram : public Program {
public:
    GLProgram(std::shared_ptr<ContextShared> SHARED, std::shared_ptr<GLCore> CORE)
        : Program(std::move(SHARED)), _core(std::move(CORE)) {}
    ~GLProgram() override { dispose(); }
    GLuint name = 0;
    // Sampler objects made by link(), 0 for a sampler the program does not use. doSetProgram()
    // binds them along with the program.
    std::array<GLuint, GPUContext::SAMPLERS> samplers{};

protected:
    bool link(const AssembledProgram& PROGRAM, std::string& ERROR) override {
        _core->bind();
        // Drops the result of an earlier link first, so a repeated upload leaks nothing. If the
        // new link fails, the handle has no program at all.
        release();
        const GLFunctions& gl = _core->gl;
        const GLSLDialect dialect = _core->es ? GLSLDialect::ES_300 : GLSLDialect::CORE_330;
        GLuint vs =
            compile(GL_VERTEX_SHADER, PROGRAM.vertexSource(dialect, _core->laneGuard), "vertex", ERROR);
        // The fragment shader is not tried after a vertex failure, so ERROR describes the first
        // problem.
        GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, PROGRAM.fragmentSource(dialect), "fragment", ERROR) : 0;
        if (!vs || !fs) {
            // A failed compile() deletes its own shader, so only a good vertex shader can be left
            // over here.
            if (vs) gl.DeleteShader(vs);
            return false;
        }
        name = gl.CreateProgram();
        gl.AttachShader(name, vs);
        gl.AttachShader(name, fs);
        gl.LinkProgram(name);
        // Deleting an attached shader only marks it; GL keeps it until the program goes.
        gl.DeleteShader(vs);
        gl.DeleteShader(fs);
        GLint linked = 0;
        gl.GetProgramiv(name, GL_LINK_STATUS, &linked);
        if (!linked) {
            // The log has to be read before release() deletes the program.
            ERROR = "link: " + infoLog(name, false);
            release();
            return false;
        }
        GLuint block = gl.GetUniformBlockIndex(name, "VC");
        // A program that uses no constants of a kind has no such block, which is not an error.
        if (block != GL_INVALID_INDEX) gl.UniformBlockBinding(name, block, VERTEX_BINDING);
        block = gl.GetUniformBlockIndex(name, "FC");
        if (block != GL_INVALID_INDEX) gl.UniformBlockBinding(name, block, FRAGMENT_BINDING);
        GLint current = 0;
        gl.GetIntegerv(GL_CURRENT_PROGRAM, &current);
        // Uniform1i writes to the program in use, so the new one must be in use for the loop
        // below.
        gl.UseProgram(name);
        for (int s = 0; s < GPUContext::SAMPLERS; ++s) {
            const SamplerState& state = PROGRAM.samplers[s];
            if (!state.used) continue;
            // Ties the shader's sampler fs0, fs1 and so on to the texture unit of the same number.
            // A location of -1, for a uniform the compiler dropped, is ignored by GL.
            gl.Uniform1i(gl.GetUniformLocation(name, ("fs" + std::to_string(s)).c_str()), s);
            gl.GenSamplers(1, &samplers[s]);
            GLint wrap = state.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            GLint filter = state.linear ? GL_LINEAR : GL_NEAREST;
            // Without mipmapping the minifying filter equals the magnifying one. A mip mode
            // replaces it with a combined filter: linear with Mip::NEAREST gives
            // GL_LINEAR_MIPMAP_NEAREST. Magnification accepts only the plain filters.
            GLint minify = filter;
            if (state.mip == SamplerState::Mip::NEAREST)
                minify = state.linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            if (state.mip == SamplerState::Mip::LINEAR)
                minify = state.linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            gl.SamplerParameteri(samplers[s], GL_TEXTURE_WRAP_S, wrap);
            gl.SamplerParameteri(samplers[s], GL_TEXTURE_WRAP_T, wrap);
            gl.SamplerParameteri(samplers[s], GL_TEXTURE_WRAP_R, wrap);
            gl.SamplerParameteri(samplers[s], GL_TEXTURE_MIN_FILTER, minify);
            gl.SamplerParameteri(samplers[s], GL_TEXTURE_MAG_FILTER, filter);
        }
        gl.UseProgram(static_cast<GLuint>(current));
        _core->check("Program.upload");
        return true;
    }
    void release() override {
        if (!_core) return;
        _core->bind();
        const GLFunctions& gl = _core->gl;
        for (GLuint& sampler : samplers)
            if (sampler) {
                gl.DeleteSamplers(1, &sampler);
                // Cleared one by one so that a second release, or a link() after it, starts from
                // an empty set.
                sampler = 0;
            }
        if (name) gl.DeleteProgram(name);
        name = 0;
    }

private:
    // Returns 0 on failure, with ERROR naming the stage; GL never uses 0 for a shader.
    GLuint compile(GLenum TYPE, const std::string& SOURCE, const char* WHICH, std::string& ERROR) {
        const GLFunctions& gl = _core->gl;
        GLuint shader = gl.CreateShader(TYPE);
        const char* text = SOURCE.c_str();
        gl.ShaderSource(shader, 1, &text, nullptr);
        gl.CompileShader(shader);
        GLint ok = 0;
        gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok) return shader;
        ERROR = std::string(WHICH) + " GLSL: " + infoLog(shader, true);
        gl.DeleteShader(shader);
        return 0;
    }
    std::string infoLog(GLuint OBJECT, bool SHADER) {
        const GLFunctions& gl = _core->gl;
        GLint length = 0;
        (SHADER ? gl.GetShaderiv : gl.GetProgramiv)(OBJECT, GL_INFO_LOG_LENGTH, &length);
        // At least one zeroed byte, so an object with no log yields an empty string. The reported
        // length includes the terminating zero, which the resize below cuts off.
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        (SHADER ? gl.GetShaderInfoLog : gl.GetProgramInfoLog)(OBJECT, length, nullptr, log.data());
        log.resize(std::strlen(log.c_str()));
        while (!log.empty() && (log.back() == '\n' || log.back() == ' '))
            log.pop_back();
        return log;
    }

    std::shared_ptr<GLCore> _core;
};

// A switch and not a cast, so the enumerators' numbers need not match GL's. The final return only
// serves values outside the enumeration.
GLenum blendOf(BlendFactor FACTOR) {
    switch (FACTOR) {
    case BlendFactor::ZERO:
        return GL_ZERO;
    case BlendFactor::ONE:
        return GL_ONE;
    case BlendFactor::SOURCE_COLOR:
        return GL_SRC_COLOR;
    case BlendFactor::ONE_MINUS_SOURCE_COLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SOURCE_ALPHA:
        return GL_SRC_ALPHA;
    case BlendFactor::ONE_MINUS_SOURCE_ALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DESTINATION_COLOR:
        return GL_DST_COLOR;
    case BlendFactor::ONE_MINUS_DESTINATION_COLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::DESTINATION_ALPHA:
        return GL_DST_ALPHA;
    case BlendFactor::ONE_MINUS_DESTINATION_ALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    }
    return GL_ONE;
}

GLenum compareOf(CompareMode MODE) {
    switch (MODE) {
    case CompareMode::ALWAYS:
        return GL_ALWAYS;
    case CompareMode::NEVER:
        return GL_NEVER;
    case CompareMode::LESS:
        return GL_LESS;
    case CompareMode::LESS_EQUAL:
        return GL_LEQUAL;
    case CompareMode::EQUAL:
        return GL_EQUAL;
    case CompareMode::GREATER_EQUAL:
        return GL_GEQUAL;
    case CompareMode::GREATER:
        return GL_GREATER;
    case CompareMode::NOT_EQUAL:
        return GL_NOTEQUAL;
    }
    return GL_ALWAYS;
}

// Asks for the extensions one at a time, because a core profile no longer offers them as a single
// string. The whole name must match, so a longer name with the same beginning does not count.
bool hasExtension(const GLFunctions& GL, const char* NAME) {
    GLint count = 0;
    GL.GetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* extension =
            reinterpret_cast<const char*>(GL.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension && std::strcmp(extension, NAME) == 0) return true;
    }
    return false;
}

std::string glText(const GLFunctions& GL, GLenum NAME) {
    const char* text = reinterpret_cast<const char*>(GL.GetString(NAME));
    // GetString returns null on an error, and a std::string must not be built from null.
    return text ? text : "";
}

} // namespace

std::shared_ptr<GLContext> GLContext::create(SDL_Window* WINDOW, const std::string& PROFILE,
                                             std::shared_ptr<ContextShared> SHARED, std::string& WHY) {
    // Chosen by profile: "baselineExtended" asks for core 3.3 and "baseline" for ES 3.0. Another
    // name is refused before SDL is called.
    bool es;
    if (PROFILE == "baselineExtended") {
        es = false;
    } else if (PROFILE == "baseline") {
        es = true;
    } else {
        WHY = "unknown profile";
        return nullptr;
    }
    if (!WINDOW) {
        WHY = "no window";
        return nullptr;
    }
    // SDL reads these attributes when the context is created and keeps them afterwards, so mask
    // and version are set anew for each attempt.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    auto core = std::make_shared<GLCore>();
    core->window = WINDOW;
    core->es = es;
    // A copy, as SHARED is still needed for the GLContext at the end.
    core->shared = SHARED;
    core->sdl = SDL_GL_CreateContext(WINDOW);
    if (!core->sdl) {
        WHY = SDL_GetError();
        return nullptr;
    }
    // Must come before load() and the queries below, which need a current context.
    SDL_GL_MakeCurrent(WINDOW, core->sdl);
    std::string missing;
    if (!core->gl.load(missing)) {
        WHY = "the driver lacks " + missing;
        // From here on a failure has to delete the SDL context itself, since GLCore does not.
        SDL_GL_DeleteContext(core->sdl);
        return nullptr;
    }
    const GLFunctions& gl = core->gl;
    GLint maxTexture = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    // Refuses a driver whose largest texture side is below 2048, with the found limit in the
    // reason.
    if (maxTexture < 2048) {
        WHY = "textures stop at " + std::to_string(maxTexture) + " pixels";
        SDL_GL_DeleteContext(core->sdl);
        return nullptr;
    }
    // Stored as text, so driverInfo() needs no GL call and still works after the context is
    // released.
    core->version = glText(gl, GL_VERSION);
    core->renderer = glText(gl, GL_RENDERER);
    core->laneGuard = core->version.find("Mesa") != std::string::npos;
    GLint major = 0, minor = 0;
    gl.GetIntegerv(GL_MAJOR_VERSION, &major);
    gl.GetIntegerv(GL_MINOR_VERSION, &minor);
    // GL_RGB565 belongs to ES and came to desktop GL with 4.1 or the extension. So 4.1 passes by
    // version, while 3.3 passes only if the extension is listed.
    core->rgb565 =
        es || major > 4 || (major == 4 && minor >= 1) || hasExtension(gl, "GL_ARB_ES2_compatibility");
    // Asks for swaps that wait for the display's refresh; a refusal does not stop creation.
    SDL_GL_SetSwapInterval(1);

    // Has to be bound before attributes or an index buffer are set, as it stores both.
    gl.GenVertexArrays(1, &core->vao);
    gl.BindVertexArray(core->vao);
    // Runs once for the vertex and once for the fragment registers. The name is passed as a
    // pointer so that GenBuffers writes into the core.
    for (auto [binding, name, registers] :
         {std::tuple{VERTEX_BINDING, &core->vertexConstants, VERTEX_REGISTERS},
          std::tuple{FRAGMENT_BINDING, &core->fragmentConstants, FRAGMENT_REGISTERS}}) {
        gl.GenBuffers(1, name);
        gl.BindBuffer(GL_UNIFORM_BUFFER, *name);
        // Gives the registers a defined value of 0 for a program that reads one before it is set.
        std::vector<float> zeros(static_cast<std::size_t>(registers) * 4, 0.0f);
        gl.BufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(zeros.size() * 4), zeros.data(),
                      GL_DYNAMIC_DRAW);
        gl.BindBufferBase(GL_UNIFORM_BUFFER, binding, *name);
    }
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_SCISSOR_TEST);
    // ES 3.0 does not know this switch; calling it there would raise an error that the test below
    // turns into a failure.
    if (!es) gl.Disable(GL_FRAMEBUFFER_SRGB);
    gl.Enable(GL_BLEND);
    // Source times one plus destination times zero: a draw replaces what is there until other
    // factors are set.
    gl.BlendFunc(GL_ONE, GL_ZERO);
    // Makes the rows doReadBackBuffer() receives follow each other without padding.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // The value a shader reads from a stream with no buffer; doSetVertexBufferAt() puts the same
    // one back when a stream is cleared.
    for (int i = 0; i < STREAMS; ++i)
        gl.VertexAttrib4f(static_cast<GLuint>(i), 0, 0, 0, 1);
    // Asks GL directly and not through check(), since a set-up error must refuse the context even
    // when error checking is off.
    if (GLenum error = gl.GetError(); error != GL_NO_ERROR) {
        WHY = "set-up failed with " + GLCore::errorName(error);
        SDL_GL_DeleteContext(core->sdl);
        return nullptr;
    }
    return std::make_shared<GLContext>(std::move(SHARED), PROFILE, std::move(core));
}

GLContext::GLContext(std::shared_ptr<ContextShared> SHARED, std::string PROFILE, std::shared_ptr<GLCore> CORE)
    : GPUContext(std::move(SHARED), std::move(PROFILE)), _core(std::move(CORE)) {}

// Sets the flag before releasing and skips both if the context already counts as lost. A virtual
// call in a destructor reaches this class's own releaseContext().
GLContext::~GLContext() {
    if (!_shared->lost) {
        _shared->lost = true;
        releaseContext();
    }
}

std::string GLContext::driverInfo() const {
    return "OpenGL " + _core->version + ", " + _core->renderer + " (" + _profile + ")";
}

// Has to make the same choice as GLProgram::link().
GLSLDialect GLContext::dialect() const {
    return _core->es ? GLSLDialect::ES_300 : GLSLDialect::CORE_330;
}

// Deletes the objects create() made, then the context itself. Clearing sdl turns a second call
// into a no-op.
void GLContext::releaseContext() {
    if (!_core->sdl) return;
    _core->bind();
    const GLFunctions& gl = _core->gl;
    gl.DeleteBuffers(1, &_core->vertexConstants);
    gl.DeleteBuffers(1, &_core->fragmentConstants);
    gl.DeleteVertexArrays(1, &_core->vao);
    // The context is taken off the thread before it is deleted.
    SDL_GL_MakeCurrent(_core->window, nullptr);
    SDL_GL_DeleteContext(_core->sdl);
    _core->sdl = nullptr;
}

void GLContext::doConfigureBackBuffer(int WIDTH, int HEIGHT, int, bool) {
    _core->bind();
    const auto [drawableWidth, drawableHeight] = drawablePixels(_core->window);
    // Only a log line: the size is still used, and the part beyond the window is not visible.
    if (WIDTH > drawableWidth || HEIGHT > drawableHeight)
        gpuLog("configureBackBuffer: " + std::to_string(WIDTH) + " x " + std::to_string(HEIGHT) +
               " is larger than the window's " + std::to_string(drawableWidth) + " x " +
               std::to_string(drawableHeight));
    // No real height equals -1, so placeViewport() cannot return early though the window kept its
    // height.
    _drawableHeight = -1;
    placeViewport();
    _core->check("configureBackBuffer");
}

// Keeps the back buffer at the top of the window when the window's height changes. With a drawable
// height of 700 and a back buffer of 600 the viewport starts at row 100 from the bottom. A change
// of width alone needs nothing, as the left edge stays at 0.
void GLContext::placeViewport() {
    const auto [drawableWidth, drawableHeight] = drawablePixels(_core->window);
    if (drawableHeight == _drawableHeight) return;
    _drawableHeight = drawableHeight;
    // The back buffer is the window's top-left corner; GL counts rows from the bottom.
    _core->gl.Viewport(0, drawableHeight - _backBufferHeight, _backBufferWidth, _backBufferHeight);
}

void GLContext::doSetCulling(TriangleFace FACE) {
    _core->bind();
    const GLFunctions& gl = _core->gl;
    if (FACE == TriangleFace::NONE) {
        gl.Disable(GL_CULL_FACE);
    } else {
        gl.Enable(GL_CULL_FACE);
        gl.CullFace(FACE == TriangleFace::FRONT  ? GL_FRONT
                    : FACE == TriangleFace::BACK ? GL_BACK
                                                 : GL_FRONT_AND_BACK);
    }
    _core->check("setCulling");
}

void GLContext::doSetDepthTest(bool DEPTH_MASK, CompareMode PASS) {
    _core->bind();
    const GLFunctions& gl = _core->gl;
    // With the test disabled GL passes each fragment and writes no depth, which is just what this
    // pair asks for. ALWAYS with the mask on still needs the test enabled, or no depth would be
    // written.
    if (PASS == CompareMode::ALWAYS && !DEPTH_MASK) {
        gl.Disable(GL_DEPTH_TEST);
    } else {
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(compareOf(PASS));
    }
    // Set in both cases because the mask also governs whether a clear reaches the depth buffer.
    gl.DepthMask(DEPTH_MASK ? GL_TRUE : GL_FALSE);
    _core->check("setDepthTest");
}

void GLContext::doClear(float R, float G, float B, float A, float, unsigned STENCIL, unsigned MASK) {
    _core->bind();
    const GLFunctions& gl = _core->gl;
    // The window may have been resized since the last frame. Before a back buffer is configured
    // there is no size to place.
    if (_backBufferWidth > 0) placeViewport();
    gl.ClearColor(R, G, B, A);
    gl.ClearStencil(static_cast<GLint>(STENCIL));
    // Translates the context's own mask bits to GL's; buffers not named in MASK keep their
    // content.
    GLbitfield bits = 0;
    if (MASK & CLEAR_COLOR) bits |= GL_COLOR_BUFFER_BIT;
    if (MASK & CLEAR_DEPTH) bits |= GL_DEPTH_BUFFER_BIT;
    if (MASK & CLEAR_STENCIL) bits |= GL_STENCIL_BUFFER_BIT;
    gl.Clear(bits);
    _core->check("clear");
}

void GLContext::doPresent() {
    _core->bind();
    // A swap of an offscreen surface hands nothing to the driver: without the flush the frames pile up,
    // unrasterised, with every buffer storage they read.
    _core->gl.Flush();
    SDL_GL_SwapWindow(_core->window);
    _core->check("present");
}

// Passes on the core, so the handle can reach GL without the context.
std::shared_ptr<VertexBuffer> GLContext::doCreateVertexBuffer(int N, int PER) {
    return std::make_shared<GLVertexBuffer>(_shared, _core, N, PER);
}

std::shared_ptr<IndexBuffer> GLContext::doCreateIndexBuffer(int N) {
    return std::make_shared<GLIndexBuffer>(_shared, _core, N);
}

std::shared_ptr<Texture> GLContext::doCreateTexture(int W, int H, TextureFormat F) {
    return std::make_shared<GLTexture>(_shared, _core, W, H, F);
}

std::shared_ptr<Program> GLContext::doCreateProgram() {
    return std::make_shared<GLProgram>(_shared, _core);
}

std::shared_ptr<VertexBuffer> GLContext::deadVertexBuffer(int N, int PER) {
    // The null core keeps the constructor and release() away from GL, so this also works after the
    // context is gone.
    auto buffer = std::make_shared<GLVertexBuffer>(_shared, nullptr, N, PER);
    buffer->dispose();
    return buffer;
}

std::shared_ptr<IndexBuffer> GLContext::deadIndexBuffer(int N) {
    // Its name stays 0, the same as after a release.
    auto buffer = std::make_shared<GLIndexBuffer>(_shared, nullptr, N);
    buffer->dispose();
    return buffer;
}

std::shared_ptr<Texture> GLContext::deadTexture(int W, int H, TextureFormat F) {
    // Size and format are still passed to the base class, so the handle can report them.
    auto texture = std::make_shared<GLTexture>(_shared, nullptr, W, H, F);
    texture->dispose();
    return texture;
}

std::shared_ptr<Program> GLContext::deadProgram() {
    auto program = std::make_shared<GLProgram>(_shared, nullptr);
    // release() returns at once without a core.
    program->dispose();
    return program;
}

void GLContext::doSetVertexBufferAt(int INDEX, VertexBuffer* BUFFER, int OFFSET, VertexBufferFormat FORMAT) {
    _core->bind();
    const GLFunctions& gl = _core->gl;
    const GLuint index = static_cast<GLuint>(INDEX);
    if (!BUFFER) {
        // GenBuffers never hands out 0, so it can stand for a stream with no buffer.
        _streamNames[static_cast<std::size_t>(INDEX)] = 0;
        gl.DisableVertexAttribArray(index);
        // A disabled array makes the shader read this constant value instead.
        gl.VertexAttrib4f(index, 0, 0, 0, 1);
    } else {
        auto* buffer = static_cast<GLVertexBuffer*>(BUFFER);
        // Remembers which storage of the ring the stream points at; doDrawTriangles() compares it
        // with the current one.
        _streamNames[static_cast<std::size_t>(INDEX)] = buffer->name();
        // VertexAttribPointer stores the buffer bound at the time of the call, so the bind has to
        // come first.
        gl.BindBuffer(GL_ARRAY_BUFFER, buffer->name());
        // FORMAT's number serves as the count of floats, and OFFSET counts floats as well. With 6
        // floats per vertex and an offset of 2, the stride is 24 bytes and the first value is at
        // byte 8.
        gl.VertexAttribPointer(index, static_cast<GLint>(FORMAT), GL_FLOAT, GL_FALSE,
                               buffer->dataPerVertex() * 4,
                               reinterpret_cast<const void*>(static_cast<std::uintptr_t>(OFFSET) * 4));
        gl.EnableVertexAttribArray(index);
    }
    _core->check("setVertexBufferAt");
}

// Only marks the registers; setting constants several times before a draw costs one upload.
void GLContext::constantsChanged(ProgramType TYPE, int FIRST, int COUNT, bool) {
    (TYPE == ProgramType::VERTEX ? _vertexDirty : _fragmentDirty).add(FIRST, COUNT);
}

// The dirty ranges serve only as flags here, since the whole file is sent whichever registers
// changed. The context must already be bound.
void GLContext::flushConstants() {
    const GLFunctions& gl = _core->gl;
    // Fresh storage each time (the whole register file, 2 KB at most): writing into a block that earlier
    // draws of the frame still read would make the driver wait for them.
    if (!_vertexDirty.empty()) {
        gl.BindBuffer(GL_UNIFORM_BUFFER, _core->vertexConstants);
        gl.BufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(_vertexConstants.size() * 4),
                      _vertexConstants.data(), GL_STREAM_DRAW);
        _vertexDirty = Dirty{};
    }
    if (!_fragmentDirty.empty()) {
        gl.BindBuffer(GL_UNIFORM_BUFFER, _core->fragmentConstants);
        gl.BufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(_fragmentConstants.size() * 4),
                      _fragmentConstants.data(), GL_STREAM_DRAW);
        _fragmentDirty = Dirty{};
    }
}

void GLContext::doSetProgram(Program* PROGRAM) {
    _core->bind();
    const GLFunctions& gl = _core->gl;
    auto* program = static_cast<GLProgram*>(PROGRAM);
    gl.UseProgram(program->name);
    // Covers each sampler, not just those in use: binding 0 removes a sampler object left by the
    // program before.
    for (int s = 0; s < SAMPLERS; ++s)
        gl.BindSampler(static_cast<GLuint>(s), program->samplers[s]);
    _core->check("setProgram");
}

void GLContext::doSetBlendFactors(BlendFactor SOURCE, BlendFactor DESTINATION) {
    _core->bind();
    _core->gl.BlendFunc(blendOf(SOURCE), blendOf(DESTINATION));
    _core->check("setBlendFactors");
}

void GLContext::doSetTextureAt(int SAMPLER, Texture* TEXTURE) {
    _core->bind();
    const GLFunctions& gl = _core->gl;
    gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(SAMPLER));
    // Binding 0 empties the unit when TEXTURE is null.
    gl.BindTexture(GL_TEXTURE_2D, TEXTURE ? static_cast<GLTexture*>(TEXTURE)->name : 0);
    _core->check("setTextureAt");
}

void GLContext::doDrawTriangles(IndexBuffer& INDEX_BUFFER, int FIRST_INDEX, int NUM_TRIANGLES) {
    _core->bind();
    const GLFunctions& gl = _core->gl;
    // Must precede the draw, which would otherwise use the registers as last sent.
    flushConstants();
    for (int s = 0; s < STREAMS; ++s) {
        const Stream& stream = _streams[static_cast<std::size_t>(s)];
        if (!stream.bound) continue;
        // The stream does not keep its buffer alive, so the buffer may be gone by now.
        auto buffer = stream.buffer.lock();
        if (!buffer) continue;
        auto& vertices = static_cast<GLVertexBuffer&>(*buffer);
        // A disposed buffer still held here has no storage to point the stream at.
        if (vertices.name() == 0) continue;
        // An upload since the stream was set moved the buffer on to another storage.
        if (vertices.name() != _streamNames[static_cast<std::size_t>(s)])
            doSetVertexBufferAt(s, &vertices, stream.offset, stream.format);
        // Tells the next upload to this buffer to move to another storage. Set even if the stream
        // did not have to be pointed anew.
        vertices.inFlight = true;
    }
    // Bound at each draw because creating or uploading another index buffer changes this binding.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLIndexBuffer&>(INDEX_BUFFER).name);
    // Three indices per triangle and 4 bytes per index: a first index of 6 starts at byte 24, and
    // 2 triangles read 6 indices.
    gl.DrawElements(GL_TRIANGLES, NUM_TRIANGLES * 3, GL_UNSIGNED_INT,
                    reinterpret_cast<const void*>(static_cast<std::uintptr_t>(FIRST_INDEX) * 4));
    _core->check("drawTriangles");
}

RgbaImage GLContext::doReadBackBuffer() {
    _core->bind();
    RgbaImage image;
    // Width 0 means no back buffer was configured; the caller gets an empty image.
    if (_backBufferWidth == 0) {
        gpuLog("readBackBuffer: no back buffer was configured");
        return image;
    }
    const auto [drawableWidth, drawableHeight] = drawablePixels(_core->window);
    image.width = _backBufferWidth;
    image.height = _backBufferHeight;
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> bottomUp(row * image.height);
    // Reads the same rectangle placeViewport() draws into, counted from the bottom of the window.
    _core->gl.ReadPixels(0, drawableHeight - image.height, image.width, image.height, GL_RGBA,
                         GL_UNSIGNED_BYTE, bottomUp.data());
    image.pixels.resize(bottomUp.size());
    // GL gives the bottom row first and the image wants the top row first. At height 3, image row
    // 0 comes from row 2 and row 2 from row 0.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.pixels.data() + y * row, bottomUp.data() + (image.height - 1 - y) * row, row);
    _core->check("readBackBuffer");
    return image;
}

} // namespace platform
