#pragma once
// A layer for the GL tests that reads the back buffer once it and everything below it have drawn, before
// the stage presents it.
#include "core/GPULayer.h"
#include "platform/gpu/GPUTypes.h"

class ReadBackLayer : public GPULayer {
public:
    using GPULayer::GPULayer;
    void draw() override {
        GPULayer::draw();
        image = _gpuContext->readBackBuffer();
    }
    platform::RgbaImage image;
};
