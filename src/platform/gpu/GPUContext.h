#pragma once
// The GPU context the renderer draws through. Constant registers are context state: 128 vertex and 28
// fragment registers of four floats, shared by every program and kept across program switches. Handles made
// by a context carry its generation; once it is lost (dispose, or a loss the surface reports), every call on
// it or on its handles is a logged no-op and every dispose is safe.
#include "platform/gpu/GPUResource.h"
#include "platform/gpu/GPUTypes.h"
#include "platform/gpu/IndexBuffer.h"
#include "platform/gpu/Program.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/VertexBuffer.h"

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {

class GPUContext {
public:
    static constexpr int VERTEX_REGISTERS = ShaderAssembler::VERTEX_CONSTANTS;
    static constexpr int FRAGMENT_REGISTERS = ShaderAssembler::FRAGMENT_CONSTANTS;
    static constexpr int STREAMS = ShaderAssembler::ATTRIBUTES;
    static constexpr int SAMPLERS = ShaderAssembler::SAMPLERS;
    static constexpr int MAX_TEXTURE_SIZE = 4096;

    virtual ~GPUContext() = default;
    GPUContext(const GPUContext&) = delete;
    GPUContext& operator=(const GPUContext&) = delete;

    // The profile it was made for ("baselineExtended" or "baseline") and a line about the driver.
    const std::string& profile() const { return _profile; }
    virtual std::string driverInfo() const = 0;
    std::uint32_t generation() const { return _shared->generation; }
    bool lost() const { return _shared->lost; }

    // With error checking on, every GL call is checked and failures are logged with the tag "OGL"; off, the
    // draw path makes no error queries at all.
    void setErrorChecking(bool ON) { _shared->errorChecking = ON; }
    bool errorChecking() const { return _shared->errorChecking; }

    void configureBackBuffer(int WIDTH, int HEIGHT, int ANTI_ALIAS = 0,
                             bool ENABLE_DEPTH_AND_STENCIL = false);
    int backBufferWidth() const { return _backBufferWidth; }
    int backBufferHeight() const { return _backBufferHeight; }
    void setCulling(TriangleFace FACE);
    void setDepthTest(bool DEPTH_MASK, CompareMode PASS);
    void clear(float RED = 0, float GREEN = 0, float BLUE = 0, float ALPHA = 1, float DEPTH = 1,
               unsigned STENCIL = 0, unsigned MASK = CLEAR_ALL);
    void present();
    // Runs inside present(), just before the frame is shown: where the desktop draws what lies above the
    // game (the start-up splash) and takes its screenshots. Not called on a lost context.
    std::function<void(GPUContext&)> beforePresent;

    // Never null: on a lost context, or for bad sizes (logged), the handle is born unusable.
    std::shared_ptr<VertexBuffer> createVertexBuffer(int NUM_VERTICES, int DATA_PER_VERTEX);
    std::shared_ptr<IndexBuffer> createIndexBuffer(int NUM_INDICES);
    std::shared_ptr<Texture> createTexture(int WIDTH, int HEIGHT, TextureFormat FORMAT,
                                           bool OPTIMIZE_FOR_RENDER_TO_TEXTURE = false,
                                           int STREAMING_LEVELS = 0);
    std::shared_ptr<Program> createProgram();

    // Stream INDEX (0-7) reads FORMAT floats at BUFFER_OFFSET floats into each vertex of BUFFER; a null
    // BUFFER unbinds it, and the program then reads (0, 0, 0, 1).
    void setVertexBufferAt(int INDEX, const std::shared_ptr<VertexBuffer>& BUFFER, int BUFFER_OFFSET = 0,
                           VertexBufferFormat FORMAT = VertexBufferFormat::FLOAT_4);
    // NUM_REGISTERS registers of four floats from DATA, from FIRST_REGISTER on (-1: all of DATA).
    void setProgramConstantsFromVector(ProgramType TYPE, int FIRST_REGISTER, std::span<const float> DATA,
                                       int NUM_REGISTERS = -1);
    // MATRIX in row-major order (element (r, c) at 4r + c): row n goes to register FIRST_REGISTER + n, so a
    // program's dp4 with register n gives component n of MATRIX times a column vector.
    void setProgramConstantsFromMatrix(ProgramType TYPE, int FIRST_REGISTER,
                                       const std::array<float, 16>& MATRIX);
    void setProgram(const std::shared_ptr<Program>& PROGRAM);
    void setBlendFactors(BlendFactor SOURCE, BlendFactor DESTINATION);
    void setTextureAt(int SAMPLER, const std::shared_ptr<Texture>& TEXTURE);
    // NUM_TRIANGLES triangles from FIRST_INDEX (-1: to the end of the buffer).
    void drawTriangles(const std::shared_ptr<IndexBuffer>& INDEX_BUFFER, int FIRST_INDEX = 0,
                       int NUM_TRIANGLES = -1);

    // The back buffer as drawn so far (before present), top row first.
    RgbaImage readBackBuffer();

    // Drops the context: it and its handles become no-ops. With RECREATE the surface makes a new context and
    // announces it, as after a real loss.
    void dispose(bool RECREATE = true);

    // The register values as set (for tests and tools).
    std::array<float, 4> vertexConstant(int REGISTER) const;
    std::array<float, 4> fragmentConstant(int REGISTER) const;

protected:
    GPUContext(std::shared_ptr<ContextShared> SHARED, std::string PROFILE)
        : _shared(std::move(SHARED)), _profile(std::move(PROFILE)) {}

    struct Stream {
        std::weak_ptr<VertexBuffer> buffer;
        bool bound = false;
        int offset = 0;
        VertexBufferFormat format = VertexBufferFormat::FLOAT_4;
    };
    // Register range [first, end) changed since the last flush.
    struct Dirty {
        int first = 0;
        int end = 0;
        void add(int FIRST, int COUNT);
        bool empty() const { return first >= end; }
    };

    virtual void doConfigureBackBuffer(int WIDTH, int HEIGHT, int ANTI_ALIAS, bool DEPTH_AND_STENCIL) = 0;
    virtual void doSetCulling(TriangleFace FACE) = 0;
    virtual void doSetDepthTest(bool DEPTH_MASK, CompareMode PASS) = 0;
    virtual void doClear(float R, float G, float B, float A, float DEPTH, unsigned STENCIL,
                         unsigned MASK) = 0;
    virtual void doPresent() = 0;
    virtual std::shared_ptr<VertexBuffer> doCreateVertexBuffer(int NUM_VERTICES, int DATA_PER_VERTEX) = 0;
    virtual std::shared_ptr<IndexBuffer> doCreateIndexBuffer(int NUM_INDICES) = 0;
    virtual std::shared_ptr<Texture> doCreateTexture(int WIDTH, int HEIGHT, TextureFormat FORMAT) = 0;
    virtual std::shared_ptr<Program> doCreateProgram() = 0;
    // A handle for a refused creation: its operations are logged no-ops.
    virtual std::shared_ptr<VertexBuffer> deadVertexBuffer(int NUM_VERTICES, int DATA_PER_VERTEX) = 0;
    virtual std::shared_ptr<IndexBuffer> deadIndexBuffer(int NUM_INDICES) = 0;
    virtual std::shared_ptr<Texture> deadTexture(int WIDTH, int HEIGHT, TextureFormat FORMAT) = 0;
    virtual std::shared_ptr<Program> deadProgram() = 0;
    virtual void doSetVertexBufferAt(int INDEX, VertexBuffer* BUFFER, int OFFSET,
                                     VertexBufferFormat FORMAT) = 0;
    // The registers changed: TYPE's shadow over [FIRST, FIRST + COUNT) holds the new values.
    virtual void constantsChanged(ProgramType TYPE, int FIRST, int COUNT, bool FROM_MATRIX) = 0;
    virtual void doSetProgram(Program* PROGRAM) = 0;
    virtual void doSetBlendFactors(BlendFactor SOURCE, BlendFactor DESTINATION) = 0;
    virtual void doSetTextureAt(int SAMPLER, Texture* TEXTURE) = 0;
    virtual void doDrawTriangles(IndexBuffer& INDEX_BUFFER, int FIRST_INDEX, int NUM_TRIANGLES) = 0;
    virtual RgbaImage doReadBackBuffer() = 0;
    // The context is gone (already marked lost): free what is left.
    virtual void releaseContext() = 0;

    // Logs a refused call on a lost context; answers whether the context lives.
    bool checkAlive(std::string_view OPERATION) const;
    bool checkHandle(std::string_view OPERATION, const GPUResource* HANDLE) const;
    void setConstants(std::string_view OPERATION, ProgramType TYPE, int FIRST_REGISTER,
                      std::span<const float> DATA, int NUM_REGISTERS, bool FROM_MATRIX);

    std::shared_ptr<ContextShared> _shared;
    std::string _profile;
    int _backBufferWidth = 0;
    int _backBufferHeight = 0;
    std::array<float, VERTEX_REGISTERS * 4> _vertexConstants{};
    std::array<float, FRAGMENT_REGISTERS * 4> _fragmentConstants{};
    std::array<Stream, STREAMS> _streams{};
    std::array<std::weak_ptr<Texture>, SAMPLERS> _textures{};
    bool _inBeforePresent = false;
    std::shared_ptr<Program> _program;

private:
    friend class GPUSurface;
    // Set by the surface: what happens after dispose (RECREATE or not).
    std::function<void(bool)> _onDispose;
};

} // namespace platform
