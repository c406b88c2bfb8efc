/*
 * Checks that a GPU surface can be installed into a Platform and found there again, once with a GL
 * surface on a hidden desktop window and once with the fake.
 */
#include "platform/gpu/GLSurface.h"
#include "platform/DesktopRuntime.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "platform/gpu/FakeGPUSurface.h"

#include <gtest/gtest.h>

using namespace platform;

// The game's path: the desktop window made for GL, the surface in the platform's gpu slot, the context
// announced on a frame pump, drawing into the window's back buffer.
TEST(GLSurface, HostsContextsOnTheDesktopWindow) {
    DesktopRuntime::Options options;
    options.width = 64;
    options.height = 48;
    options.hidden = true;
    // Must be set before create(), which is the call that makes the window.
    options.beforeWindow = &GLSurface::prepareWindowAttributes;
    std::unique_ptr<DesktopRuntime> runtime = DesktopRuntime::create(options);
    ASSERT_NE(runtime, nullptr);
    // Taken before the move below, because the platform then owns the runtime and the local
    // pointer is null.
    DesktopRuntime& desktop = *runtime;
    Platform platform(std::move(runtime), Folders{});
    GLSurface::install(platform, desktop);
    GPUSurface* surface = GPUSurface::of(platform);
    ASSERT_NE(surface, nullptr);
    int created = 0;
    surface->signalContextCreated.add([&] { ++created; });
    // The profiles are listed in order of preference; the first is the one expected back.
    surface->requestContext({"baselineExtended", "baseline"});
    EXPECT_EQ(created, 0);
    desktop.run(1);
    ASSERT_EQ(created, 1);
    GPUContext& gpu = *surface->context();
    EXPECT_EQ(gpu.profile(), "baselineExtended");
    EXPECT_NE(gpu.driverInfo().find("OpenGL"), std::string::npos);
    gpu.configureBackBuffer(64, 48);
    // 0.5 is stored as 128, and checking the far corner shows that the clear reached the full 64 x
    // 48.
    gpu.clear(1, 0.5f, 0, 1);
    RgbaImage image = gpu.readBackBuffer();
    ASSERT_EQ(image.width, 64);
    EXPECT_EQ(std::vector<int>(image.at(63, 47), image.at(63, 47) + 4), (std::vector<int>{255, 128, 0, 255}));
    gpu.present();
}

TEST(GLSurface, FakeInstallsInTheSameSlot) {
    Platform platform(std::make_unique<FakeRuntime>(), Folders{});
    FakeGPUSurface& fake = FakeGPUSurface::install(platform);
    EXPECT_EQ(GPUSurface::of(platform), &fake);
}
