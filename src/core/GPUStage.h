#pragma once
// STAND-IN until the render stage lands: only the GPU context that the resource manager builds its programs
// and uploads its atlases on. The stage's own issue replaces this file with the real class; the manager's
// tests (tests/core/GPUManager*Test.cpp) make their stage by assigning gpuContext and need adapting then.
#include "platform/gpu/GPUContext.h"

#include <memory>

class GPUStage {
public:
    std::shared_ptr<platform::GPUContext> gpuContext;
};
