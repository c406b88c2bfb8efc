#pragma once
// Shared by tests of work that completes on the main-thread queue: captures the log, drains the queue until
// a condition holds, and gives each test a scratch folder of its own.
#include "debug.h"
#include "model/Model.h"
#include "platform/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

class AsyncFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MainThreadQueue::instance().clear();
        Model::DEBUG = true;
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE); });
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir =
            std::filesystem::temp_directory_path() / ("skidloop-" + std::string(info->test_suite_name()) +
                                                      "-" + info->name() + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        platform::MainThreadQueue::instance().clear();
        resetDebug();
        Model::resetSettings();
        std::filesystem::remove_all(dir);
    }

    // Drains the main-thread queue until DONE holds; false if it never does (the workers are given ample
    // time, this is a hang guard, not a speed check).
    bool pumpUntil(const std::function<bool()>& DONE) {
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!DONE()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            if (platform::MainThreadQueue::instance().drain() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Lets the workers finish whatever they were given, delivering every completion.
    void settle() {
        auto quietSince = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - quietSince < std::chrono::milliseconds(150)) {
            if (platform::MainThreadQueue::instance().drain() > 0)
                quietSince = std::chrono::steady_clock::now();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    bool logged(const std::string& TEXT) const {
        for (const auto& line : log)
            if (line.find(TEXT) != std::string::npos) return true;
        return false;
    }
    std::function<bool()> whenLogged(const std::string& TEXT) const {
        return [this, TEXT] { return logged(TEXT); };
    }

    static std::string readFile(const std::filesystem::path& FILE) {
        std::ifstream in(FILE, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void writeFile(const std::filesystem::path& FILE, const std::string& BYTES) {
        std::ofstream out(FILE, std::ios::binary);
        out << BYTES;
    }

    std::vector<std::string> log;
    std::filesystem::path dir;
};
