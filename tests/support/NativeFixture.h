#pragma once
// A device for tests of the native services: a platform over FakeRuntime on an ARM processor, the fake
// extension host offering the game's own extension, fake reachability, the engine's sound manager and the
// model, and the log captured.
#include "Engine.h"
#include "debug.h"
#include "model/Model.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "platform/native/FakeExtensionHost.h"
#include "platform/native/FakeSocialExtension.h"
#include "platform/net/FakeReachability.h"
#include "skidlooplib/SkidLoopLib.h"
#include "sound/SoundManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class NativeFixture : public ::testing::Test {
protected:
    using Call = platform::native::FakeExtensionContext::Call;

    void SetUp() override {
        Model::DEBUG = true;
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE); });
        auto fake = std::make_unique<platform::FakeRuntime>();
        runtime = fake.get();
        runtime->device().cpuArchitecture = "ARM";
        platformHost = std::make_unique<platform::Platform>(std::move(fake), platform::Folders{});
        auto fakeHost = std::make_unique<platform::native::FakeExtensionHost>();
        host = fakeHost.get();
        platformHost->native.fill<platform::native::ExtensionHost>(std::move(fakeHost));
        auto fakeReachability = std::make_unique<platform::net::FakeReachability>();
        reachability = fakeReachability.get();
        platformHost->net.fill<platform::net::Reachability>(std::move(fakeReachability));
        context = &host->offer(SkidLoopLib::EXTENSION_ID);
        // Kept when a test swaps the host, so it can check that nothing reached the context.
        keptContext = host->context(SkidLoopLib::EXTENSION_ID);
        // The frame pump advances the tweens, as the engine's frame handler does.
        runtime->signalEnterFrame.add([this] { platformHost->tweens().update(); });
        sounds = std::make_unique<SoundManager>();
        engine.sounds = sounds.get();
        engine.model = &model;
        Engine::instance = &engine;
    }

    void TearDown() override {
        model.slLibrary.reset();
        model.facebook.reset();
        Engine::instance = nullptr;
        sounds.reset();
        platformHost.reset();
        keptContext.reset();
        resetDebug();
        Model::resetSettings();
        SkidLoopLib::DEBUG = false;
    }

    bool logged(const std::string& TEXT) const {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& LINE) { return LINE.find(TEXT) != std::string::npos; });
    }

    platform::FakeRuntime* runtime = nullptr;
    std::unique_ptr<platform::Platform> platformHost;
    platform::native::FakeExtensionHost* host = nullptr;
    platform::native::FakeExtensionContext* context = nullptr;
    std::shared_ptr<platform::native::FakeExtensionContext> keptContext;
    platform::net::FakeReachability* reachability = nullptr;
    std::unique_ptr<SoundManager> sounds;
    Engine engine;
    Model model;
    std::vector<std::string> log;
};
