/*
 * Runs engine tests without a real GPU. SetUp works in dependency order: the stage gets its
 * context, the manager is made over that stage, and the atlas is loaded before its two regions are
 * added and looked up. Tests then put sprites on layers through the helpers and read the outcome
 * from the recorded context calls and the captured log. TearDown takes the layers down before the
 * manager goes and resets the debug output and model settings, which are global and would reach
 * the next test.
 */
#pragma once
// A stage of 800 x 600 over the recording fake context, with the manager's programs and one 64 x 64 atlas,
// the log captured and a manual clock for touch timing.
#include "core/GPUAtlas.h"
#include "core/GPULayer.h"
#include "core/GPUManager.h"
#include "core/GPUSprite.h"
#include "core/GPUStage.h"
#include "debug.h"
#include "model/Model.h"
#include "platform/Clock.h"
#include "platform/gpu/FakeGPUContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class StageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Model::DEBUG = true;
        // The callback holds this fixture's address, so it must not outlive the test; resetDebug
        // in TearDown drops it.
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE); });
        GPUSprite::resetPool();
        stage = std::make_unique<GPUStage>(nullptr, nullptr, Utils::Rect{0, 0, 800, 600}, 1);
        stage->gpuContext = gpu;
        stage->recreateContext();
        manager = std::make_unique<GPUManager>(*stage);
        atlas = std::make_shared<GPUAtlas>("a", nullptr, std::make_shared<platform::Bitmap>(64, 64));
        atlas->load();
        atlas->addTexture("box", 0, 0, 40, 20, NAN, NAN, NAN, NAN);
        atlas->addTexture("trim", 8, 4, 10, 6, -2, -3, 16, 12);
        box = atlas->getTexture("box");
        trim = atlas->getTexture("trim");
    }
    void TearDown() override {
        // Walks a copy of the list, so removing a layer cannot upset the iteration.
        for (const auto& layer : std::vector(stage->layers())) {
            stage->removeLayer(layer);
            layer->destroy();
        }
        GPUSprite::freeReleased();
        manager.reset();
        resetDebug();
        Model::resetSettings();
    }

    bool logged(const std::string& TEXT) const {
        for (const auto& line : log)
            if (line.find(TEXT) != std::string::npos) return true;
        return false;
    }
    std::shared_ptr<GPULayer> addLayer(bool UI = false, bool TOUCHABLE = false) {
        auto layer = std::make_shared<GPULayer>(atlas, GPUManager::PROG_DEFAULT);
        layer->isUI = UI;
        layer->touchable = TOUCHABLE;
        stage->addLayer(layer);
        return layer;
    }
    // A null TEXTURE means box. The sprite comes from the pool and is on no layer yet.
    GPUSprite* sprite(double X = 0, double Y = 0, std::shared_ptr<GPUTexture> TEXTURE = nullptr) {
        GPUSprite* s = GPUSprite::getInstance(TEXTURE ? TEXTURE : box);
        s->x(X);
        s->y(Y);
        return s;
    }
    std::size_t count(const std::string& PREFIX) const { return gpu->callsStartingWith(PREFIX).size(); }

    platform::ManualClock clock;
    std::vector<std::string> log;
    std::shared_ptr<platform::FakeGPUContext> gpu = platform::FakeGPUContext::create();
    std::unique_ptr<GPUStage> stage;
    std::unique_ptr<GPUManager> manager;
    std::shared_ptr<GPUAtlas> atlas;
    std::shared_ptr<GPUTexture> box;
    std::shared_ptr<GPUTexture> trim;
};
