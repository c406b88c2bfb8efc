/*
 * Times a frame of ten layers sent through a GPUContext that GLSurface makes on a small hidden SDL
 * window. Buffers, texture and both programs are built once before the timed loop, so the figure
 * holds constant uploads, state changes, draws and the present. The context is delivered through
 * the MainThreadQueue, so the queue has to be drained between requestContext and the first use of
 * context(). The benchmark's argument switches error checking, which gives the same frame with and
 * without its cost.
 */
#include "platform/MainThreadQueue.h"
#include "platform/gpu/GLSurface.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace platform;

namespace {

// A layer-like frame on llvmpipe: per layer a constant upload, a program switch and three draws of the shared
// quad buffer, with GL error checking off (devices) or on (desktop build).
void BM_LayerFrame(benchmark::State& state) {
    // The last argument 0 keeps a driver that the caller has already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no video");
        return;
    }
    GLSurface::prepareWindowAttributes();
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    MainThreadQueue queue;
    {
        // The inner block destroys the surface before the window it was built on, and the queue,
        // declared outside, outlives it.
        GLSurface surface(window, queue);
        surface.requestContext({"baselineExtended"});
        queue.drain();
        if (!surface.context()) {
            state.SkipWithError("no GL context");
            return;
        }
        GPUContext& gpu = *surface.context();
        gpu.configureBackBuffer(64, 64);
        gpu.setErrorChecking(state.range(0) != 0);
        const int quads = 200;
        // Each quad has 4 vertices of 6 floats. All are zero, so the triangles have no area and
        // the time is that of submitting them, not of filling pixels.
        std::vector<float> vertices(static_cast<size_t>(quads) * 24, 0.0f);
        std::vector<std::uint32_t> indices;
        // Two triangles share the diagonal of each quad: quad 1 gives indices 4, 5, 6, 4, 6, 7.
        for (std::uint32_t q = 0; q < quads; ++q)
            for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
                indices.push_back(q * 4 + i);
        auto vb = gpu.createVertexBuffer(quads * 4, 6);
        vb->uploadFromVector(vertices, 0, quads * 4);
        auto ib = gpu.createIndexBuffer(static_cast<int>(indices.size()));
        ib->uploadFromVector(indices, 0, static_cast<int>(indices.size()));
        auto texture = gpu.createTexture(16, 16, TextureFormat::BGRA);
        texture->uploadFromPixels(std::vector<std::uint8_t>(16 * 16 * 4, 255));
        std::vector<std::shared_ptr<Program>> programs;
        for (const char* fragment :
             {"tex oc v0 fs0 <2d,clamp,linear>", "tex ft0 v0 fs0 <2d,repeat,linear>\nmul oc ft0 v1.x"}) {
            programs.push_back(gpu.createProgram());
            programs.back()->upload("m44 op va0 vc0\nmov v0 va1\nmov v1 va2", fragment);
        }
        const std::vector<float> constants(16, 0.5f);
        for (auto _ : state) {
            gpu.clear(1, 1, 1, 1);
            for (int layer = 0; layer < 10; ++layer) {
                gpu.setProgramConstantsFromVector(ProgramType::VERTEX, 8, constants);
                // Neighbouring layers use different programs, and layer 9 differs from the next
                // frame's layer 0, so each of these calls is a real switch.
                gpu.setProgram(programs[layer % 2]);
                gpu.setTextureAt(0, texture);
                gpu.setVertexBufferAt(0, vb, 0, VertexBufferFormat::FLOAT_2);
                gpu.setVertexBufferAt(1, vb, 2, VertexBufferFormat::FLOAT_2);
                gpu.setVertexBufferAt(2, vb, 4, VertexBufferFormat::FLOAT_2);
                // 200 / 3 is 66 quads a channel: the draws start at index 0, 396 and 792 with 132
                // triangles each, and the last two quads stay undrawn.
                for (int channel = 0; channel < 3; ++channel)
                    gpu.drawTriangles(ib, channel * 6 * (quads / 3), 2 * (quads / 3));
            }
            gpu.present();
        }
    }
    SDL_DestroyWindow(window);
}

} // namespace

BENCHMARK(BM_LayerFrame)->Arg(0)->Arg(1)->ArgName("errorChecking")->Unit(benchmark::kMicrosecond);
