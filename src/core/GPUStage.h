#pragma once
// STAND-IN until the render stage lands: only the GPU context that the resource manager builds its programs
// and uploads its atlases on. The stage's own issue replaces this file with the real class.
#include "platform/gpu/GPUContext.h"

#include <memory>

class GPUStage {
public:
    std::shared_ptr<platform::GPUContext> gpuContext;
};
