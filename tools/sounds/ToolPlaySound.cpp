// skidloop-tools play-sound FILE [SECONDS]: plays a clip (or, for .mp3, the music) through the game's mixer
// backend, to listen to what the sound step made before the game can play it.
#include "ToolRegistry.h"
#include "platform/MainThreadQueue.h"
#include "platform/audio/SdlAudio.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

int playSound(const std::vector<std::string>& ARGS) {
    if (ARGS.empty() || ARGS.size() > 2) {
        std::fprintf(stderr, "usage: skidloop-tools play-sound FILE [SECONDS]\n");
        return 2;
    }
    const std::string& file = ARGS[0];
    double seconds = ARGS.size() > 1 ? std::atof(ARGS[1].c_str()) : 30.0;
    platform::MainThreadQueue queue;
    platform::SdlAudio audio(queue);
    if (!audio.hasDevice()) {
        std::fprintf(stderr, "play-sound: no audio device\n");
        return 1;
    }
    bool music = std::filesystem::path(file).extension() == ".mp3";
    auto clip = music ? audio.openMusic(file) : audio.loadClip(file);
    bool done = false;
    if (!clip || !audio.play(clip, 0, 1, [&] { done = true; })) {
        std::fprintf(stderr, "play-sound: cannot play %s\n", file.c_str());
        return 1;
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done && std::chrono::steady_clock::now() < until) {
        queue.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("play-sound: %s %s\n", file.c_str(), done ? "finished" : "stopped");
    return 0;
}

const tools::ToolRegistrar REGISTER("play-sound", "FILE [SECONDS]: listen to a generated clip or the music",
                                    playSound);

} // namespace
