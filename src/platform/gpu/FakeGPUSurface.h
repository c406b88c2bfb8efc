#pragma once
// A GPU surface that makes FakeGPUContexts, for tests of context creation, loss and re-creation.
#include "platform/Platform.h"
#include "platform/gpu/FakeGPUContext.h"
#include "platform/gpu/GPUSurface.h"

#include <set>

namespace platform {

class FakeGPUSurface : public GPUSurface {
public:
    explicit FakeGPUSurface(MainThreadQueue& QUEUE = MainThreadQueue::instance()) : GPUSurface(QUEUE) {}

    // Puts a fake surface into PLATFORM's gpu slot, completing through PLATFORM's task queue.
    static FakeGPUSurface& install(Platform& PLATFORM) {
        auto surface = std::make_unique<FakeGPUSurface>(PLATFORM.tasks());
        FakeGPUSurface& made = *surface;
        PLATFORM.gpu.fill<GPUSurface>(std::move(surface));
        return made;
    }
    ~FakeGPUSurface() override { shutdown(); }

    // The profiles this fake device supports.
    std::set<std::string> supportedProfiles{"baselineExtended", "baseline"};

    std::shared_ptr<FakeGPUContext> fakeContext() const {
        return std::static_pointer_cast<FakeGPUContext>(context());
    }

protected:
    std::shared_ptr<GPUContext> createContext(const std::string& PROFILE,
                                              std::shared_ptr<ContextShared> SHARED,
                                              std::string& WHY) override {
        if (!supportedProfiles.contains(PROFILE)) {
            WHY = "not supported";
            return nullptr;
        }
        return std::make_shared<FakeGPUContext>(std::move(SHARED), PROFILE);
    }
};

} // namespace platform
