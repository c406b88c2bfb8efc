#pragma once
// A GPU context without a GPU, for unit tests of the stage and the layers. It checks every call as the real
// context does (same refusals, same logs, programs assembled), records each one as a line in `calls`, and
// keeps what a draw would use in `draws`. Handles are named vb1, ib1, tex1, prog1, ... in creation order.
//
// Call lines: "configureBackBuffer 800 600", "clear 1 1 1 1", "present", "createVertexBuffer vb1 4 6",
// "uploadFromVector vb1 0 4", "createIndexBuffer ib1 6", "uploadFromVector ib1 0 6",
// "createTexture tex1 64 64 bgra", "upload tex1" (when its pixels arrive, from either kind of upload),
// "createProgram prog1", "upload prog1", "setVertexBufferAt 0 vb1 0 2" / "setVertexBufferAt 2 null",
// "setProgramConstantsFromVector vertex 4 4", "setProgramConstantsFromMatrix vertex 0 4", "setProgram prog1",
// "setBlendFactors one oneMinusSourceAlpha", "setTextureAt 0 tex1" / "setTextureAt 0 null",
// "drawTriangles ib1 0 2", "setCulling none", "setDepthTest false always", "dispose vb1", "dispose context".
// Refused calls are logged (tag "OGL") and not recorded.
#include "platform/MainThreadQueue.h"
#include "platform/gpu/GPUContext.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class FakeGPUContext : public GPUContext {
public:
    struct Draw {
        std::string program;
        std::string indexBuffer;
        int firstIndex = 0;
        int numTriangles = 0;
        BlendFactor source = BlendFactor::ONE;
        BlendFactor destination = BlendFactor::ZERO;
        std::string texture0;           // "" when none
        std::array<float, 16> matrix{}; // vertex registers 0-3 at the draw
    };

    struct Log {
        std::vector<std::string> calls;
        int nextId = 1;
    };

    // A context of its own, not tied to a surface (asynchronous uploads complete through QUEUE).
    static std::shared_ptr<FakeGPUContext> create(MainThreadQueue& QUEUE = MainThreadQueue::instance(),
                                                  std::string PROFILE = "baselineExtended");
    FakeGPUContext(std::shared_ptr<ContextShared> SHARED, std::string PROFILE);
    ~FakeGPUContext() override;

    std::string driverInfo() const override { return "fake (" + _profile + ")"; }

    const std::vector<std::string>& calls() const { return _log->calls; }
    void clearCalls() { _log->calls.clear(); }
    // The recorded lines that start with PREFIX.
    std::vector<std::string> callsStartingWith(std::string_view PREFIX) const;
    std::vector<Draw> draws;
    std::array<float, 4> clearColor{};
    BlendFactor blendSource = BlendFactor::ONE;
    BlendFactor blendDestination = BlendFactor::ZERO;

protected:
    void doConfigureBackBuffer(int WIDTH, int HEIGHT, int ANTI_ALIAS, bool DEPTH_AND_STENCIL) override;
    void doSetCulling(TriangleFace FACE) override;
    void doSetDepthTest(bool DEPTH_MASK, CompareMode PASS) override;
    void doClear(float R, float G, float B, float A, float DEPTH, unsigned STENCIL, unsigned MASK) override;
    void doPresent() override;
    std::shared_ptr<VertexBuffer> doCreateVertexBuffer(int NUM_VERTICES, int DATA_PER_VERTEX) override;
    std::shared_ptr<IndexBuffer> doCreateIndexBuffer(int NUM_INDICES) override;
    std::shared_ptr<Texture> doCreateTexture(int WIDTH, int HEIGHT, TextureFormat FORMAT) override;
    std::shared_ptr<Program> doCreateProgram() override;
    std::shared_ptr<VertexBuffer> deadVertexBuffer(int NUM_VERTICES, int DATA_PER_VERTEX) override;
    std::shared_ptr<IndexBuffer> deadIndexBuffer(int NUM_INDICES) override;
    std::shared_ptr<Texture> deadTexture(int WIDTH, int HEIGHT, TextureFormat FORMAT) override;
    std::shared_ptr<Program> deadProgram() override;
    void doSetVertexBufferAt(int INDEX, VertexBuffer* BUFFER, int OFFSET, VertexBufferFormat FORMAT) override;
    void constantsChanged(ProgramType TYPE, int FIRST, int COUNT, bool FROM_MATRIX) override;
    void doSetProgram(Program* PROGRAM) override;
    void doSetBlendFactors(BlendFactor SOURCE, BlendFactor DESTINATION) override;
    void doSetTextureAt(int SAMPLER, Texture* TEXTURE) override;
    void doDrawTriangles(IndexBuffer& INDEX_BUFFER, int FIRST_INDEX, int NUM_TRIANGLES) override;
    RgbaImage doReadBackBuffer() override;
    void releaseContext() override;

private:
    void record(std::string LINE) { _log->calls.push_back(std::move(LINE)); }

    std::shared_ptr<Log> _log = std::make_shared<Log>();
    std::string _programName;
    std::array<std::string, SAMPLERS> _textureNames{};
};

} // namespace platform
