#include "platform/audio/SdlAudio.h"
#include "debug.h"
#include "model/Model.h"
#include "sounds/SoundAmbience.h"
#include "sounds/SoundFiles.h"
#include "sounds/ToolSounds.h"

#include "sound/SoundManager.h"
#include <SDL.h>
#include <SDL_mixer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

using platform::MainThreadQueue;
using platform::SdlAudio;

namespace {

const std::string ASSETS = SKIDLOOP_ASSETS_DIR;

// Drains the queue until DONE or a generous deadline (the dummy device plays in real time).
template <typename P> bool pumpUntil(MainThreadQueue& QUEUE, P DONE) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!DONE() && std::chrono::steady_clock::now() < until) {
        QUEUE.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QUEUE.drain();
    return DONE();
}

class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(ASSETS + "/" + SoundManager::effectFile("click0")))
            GTEST_FAIL() << "no generated assets in " << ASSETS << " (the build makes them)";
        setDebugOutput([this](const std::string& LINE) { lines.push_back(LINE); });
        Model::DEBUG = true;
    }
    void TearDown() override {
        queue.clear();
        resetDebug();
        Model::resetSettings();
    }
    MainThreadQueue queue;
    std::vector<std::string> lines;
};

} // namespace

// The generated clips decode on the mixer (WAV effects, the MP3 music, the Ogg ambience) and a short
// effect reports its end on the game thread; a stopped one never does.
TEST_F(SdlAudioTest, PlaysGeneratedClipsAndReportsCompletionThroughTheQueue) {
    SdlAudio audio(queue);
    ASSERT_TRUE(audio.hasDevice()) << "the dummy driver gives a device";
    for (const std::string& id : SoundManager::effectIds())
        EXPECT_NE(audio.loadClip(ASSETS + "/" + SoundManager::effectFile(id)), nullptr) << id;
    EXPECT_NE(audio.openMusic(ASSETS + "/" + SoundManager::MUSIC_FILE), nullptr);
    std::string ogg = testing::TempDir() + "/wind.ogg";
    ASSERT_TRUE(
        tools::sound::writeOgg(ogg, tools::sound::makeAmbience("wind"), 0.3, tools::sound::AMBIENCE_RATE));
    EXPECT_NE(audio.loadClip(ogg), nullptr) << "ambience loops decode into chunks";

    auto click = audio.loadClip(ASSETS + "/" + SoundManager::effectFile("click0"));
    int ended = 0;
    auto first = audio.play(click, 0, 1, [&] { ended++; });
    auto stopped = audio.play(click, 0, 1, [&] { ended += 100; });
    ASSERT_NE(first, 0u);
    ASSERT_NE(stopped, 0u);
    audio.stop(stopped);
    EXPECT_EQ(ended, 0) << "never inside the call";
    EXPECT_TRUE(pumpUntil(queue, [&] { return ended != 0; }));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(audio.isPlaying(first));

    auto endless = audio.play(click, SdlAudio::ENDLESS, 0.5, [&] { ended += 1000; });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    queue.drain();
    EXPECT_TRUE(audio.isPlaying(endless));
    audio.stopAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    queue.drain();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(audio.play(nullptr, 0, 1, nullptr), 0u);
    EXPECT_EQ(audio.loadClip(ASSETS + "/sounds/none.wav"), nullptr);
}

// The music is a real MP3 of at least a minute.
TEST_F(SdlAudioTest, MusicIsAMinuteLongMp3) {
    SdlAudio audio(queue);
    Mix_Music* music = Mix_LoadMUS((ASSETS + "/" + SoundManager::MUSIC_FILE).c_str());
    ASSERT_NE(music, nullptr) << Mix_GetError();
    EXPECT_EQ(Mix_GetMusicType(music), MUS_MP3);
    EXPECT_GE(Mix_MusicDuration(music), 60.0);
    Mix_FreeMusic(music);
}

// A finite music plays its repeats after the first play, as a chunk does: a 0.3 s stream asked for one
// repeat cannot end before about 0.6 s (the dummy device plays in real time; a loaded machine only adds).
TEST_F(SdlAudioTest, FiniteMusicPlaysItsRepeats) {
    SdlAudio audio(queue);
    ASSERT_TRUE(audio.hasDevice());
    tools::sound::Stereo tone(tools::sound::RATE * 3 / 10);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone.left[i] = tone.right[i] =
            0.2f * static_cast<float>(std::sin(i * 2 * M_PI * 440 / tools::sound::RATE));
    const std::string path = testing::TempDir() + "/tone.mp3";
    ASSERT_TRUE(tools::sound::writeMp3(path, tone, 128));
    auto music = audio.openMusic(path);
    ASSERT_NE(music, nullptr);
    bool ended = false;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NE(audio.play(music, 1, 1, [&] { ended = true; }), 0u);
    ASSERT_TRUE(pumpUntil(queue, [&] { return ended; }));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.5);
}

// Without a device the game goes on silently: clips exist, nothing plays, and the log says so once.
TEST_F(SdlAudioTest, WithoutADeviceEverythingIsSilent) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        SdlAudio audio(queue);
        EXPECT_FALSE(audio.hasDevice());
        auto clip = audio.loadClip(ASSETS + "/" + SoundManager::effectFile("click0"));
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(audio.play(clip, 0, 1, [] {}), 0u);
        EXPECT_EQ(audio.loadClip(ASSETS + "/sounds/none.wav"), nullptr);
    }
    if (before)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    int silentLines = 0;
    for (const std::string& line : lines)
        silentLines += line.find("runs silently") != std::string::npos;
    EXPECT_EQ(silentLines, 1);
}
