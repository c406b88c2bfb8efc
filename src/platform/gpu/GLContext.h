#pragma once
// The GPU context over OpenGL 3.3 core ("baselineExtended") or OpenGL ES 3.0 ("baseline") on an SDL window.
// One vertex-array object carries the streams; the constant registers live in two std140 uniform buffers
// (VC at binding 0, FC at binding 1) that every program shares, written over their dirty ranges just before
// a draw. Compressed containers are decoded to RGBA8 on upload, so every driver takes them.
#include "platform/gpu/GPUContext.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace platform {

struct GLCore;

class GLContext : public GPUContext {
public:
    // A current context for PROFILE on WINDOW (made with SDL_WINDOW_OPENGL); null, with WHY filled, when the
    // device cannot make it.
    static std::shared_ptr<GLContext> create(SDL_Window* WINDOW, const std::string& PROFILE,
                                             std::shared_ptr<ContextShared> SHARED, std::string& WHY);
    ~GLContext() override;

    std::string driverInfo() const override;
    GLSLDialect dialect() const;

    explicit GLContext(std::shared_ptr<ContextShared> SHARED, std::string PROFILE,
                       std::shared_ptr<GLCore> CORE);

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
    void flushConstants();
    // Keeps the back buffer at the window's top-left corner when the window's height changes.
    void placeViewport();

    std::shared_ptr<GLCore> _core;
    Dirty _vertexDirty;
    Dirty _fragmentDirty;
    int _drawableHeight = -1;
    // The GL buffer each stream was last pointed at.
    std::array<unsigned, STREAMS> _streamNames{};
};

} // namespace platform
