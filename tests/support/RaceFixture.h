#pragma once
// Races for tests: a track record over a layout (from placer words or a fixture file), the shipped tuning
// table, and a log capture. Each test starts with the shipped records and may change them first.
#include "debug.h"
#include "layout/LayoutPlacer.h"
#include "logic/CarEffects.h"
#include "logic/GameData.h"
#include "logic/Simulation.h"
#include "logic/Vect.h"
#include "model/CarData.h"
#include "model/Model.h"
#include "model/TrackData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

inline std::string readText(const std::string& PATH) {
    std::ifstream in(PATH, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string layoutOfWords(const std::string& WORDS, int START = 2) {
    std::vector<std::string> words;
    std::vector<PlacedPiece> pieces;
    std::string error;
    EXPECT_TRUE(LayoutPlacer::splitWords(WORDS, words, error)) << error;
    EXPECT_TRUE(LayoutPlacer::resolve(words, START, pieces, error)) << error;
    return LayoutPlacer::roadLayout(pieces, LayoutPlacer::place(pieces, 1)).dump();
}

inline std::vector<SimCarData> shippedRecords() {
    std::vector<SimCarData> records;
    EXPECT_TRUE(GameData::parse(readText(SKIDLOOP_SOURCE_DIR "/content/carData.csv"), records));
    return records;
}

// A track record of car CAR (sound flags SOUND_PARAMS) over LAYOUT.
struct RaceTrack {
    CarData car;
    TrackData track;
    RaceTrack(const std::string& LAYOUT, int LAPS = 3, int CAR = 1,
              const std::string& SOUND_PARAMS = "SKID|PITCH")
        : car(CAR, "car", 100, 0, "", "", "", SOUND_PARAMS, ""),
          track(0, std::nullopt, "race", LAPS, "", "", "", std::nullopt, nullptr, nullptr, &car, nullptr) {
        track.data = LAYOUT;
    }
    std::unique_ptr<Simulation> make() {
        std::string error;
        auto sim = Simulation::make(&track, &error);
        EXPECT_TRUE(sim) << error;
        return sim;
    }
};

class RaceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        GameData::reset();
        GameData::setData(shippedRecords());
        Model::DEBUG = true;
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE); });
    }
    void TearDown() override {
        CarEffects::setInstance(nullptr);
        GameData::reset();
        resetDebug();
        Model::resetSettings();
    }
    bool logged(const std::string& TEXT) const {
        for (const auto& line : log)
            if (line.find(TEXT) != std::string::npos) return true;
        return false;
    }
    // Changes car CAR's record before any car is built.
    static void tune(int CAR, void (*CHANGE)(SimCarData&)) {
        std::vector<SimCarData> records = shippedRecords();
        CHANGE(records[CAR]);
        GameData::setData(records);
    }

    std::vector<std::string> log;
};

// Everything the effects seam is asked, in order; installed while it lives (make it before the races).
class RecordingEffects : public CarEffects {
public:
    RecordingEffects() { CarEffects::setInstance(this); }
    ~RecordingEffects() override { CarEffects::setInstance(nullptr); }

    int mode = 2;
    bool skidChannel = true;
    std::vector<std::string> calls;
    std::vector<double> pitches;
    std::vector<double> volumes;

    int soundMode() const override { return mode; }
    bool hasChannel(const std::string&) const override { return skidChannel; }
    void startLoop(const std::string& CHANNEL, const std::string& ID) override {
        calls.push_back("loop " + CHANNEL + " " + ID);
    }
    void setChannelVolume(const std::string&, double FACTOR) override { volumes.push_back(FACTOR); }
    void removeChannel(const std::string& CHANNEL) override { calls.push_back("remove " + CHANNEL); }
    void playEffect(const std::string& ID) override { calls.push_back("effect " + ID); }
    void vibrate() override { calls.push_back("vibrate"); }
    void setEnginePitch(double PITCH) override { pitches.push_back(PITCH); }
};

// The small closed oval (lane change on piece 3) and a layout with a boost straight right before a ramp.
inline const char* OVAL_WORDS = "F R2 R2 X R2 R2";
