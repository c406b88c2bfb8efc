#pragma once
// The desktop audio backend over SDL2_mixer: clips as decoded chunks on 32 mixing channels, music as the
// mixer's one music stream. The mixer reports finished playbacks on its audio thread; they are handed to the
// main-thread queue tagged with the playback they belonged to, so a playback stopped (or replaced on its
// channel) meanwhile never completes. Without an audio device every call still works, and nothing sounds.
#include "platform/MainThreadQueue.h"
#include "platform/Platform.h"
#include "platform/audio/Audio.h"

#include <map>
#include <memory>

namespace platform {

class SdlAudio : public Audio {
public:
    static constexpr int CHANNELS = 32;

    explicit SdlAudio(MainThreadQueue& QUEUE = MainThreadQueue::instance());
    ~SdlAudio() override;

    // Opens the device and puts the backend into the platform's audio slot, where game code finds it.
    static SdlAudio& install(Platform& PLATFORM);

    // False when no device could be opened (the game then runs silently).
    bool hasDevice() const;

    std::shared_ptr<AudioClip> loadClip(const std::string& PATH) override;
    std::shared_ptr<AudioClip> openMusic(const std::string& PATH) override;
    PlaybackId play(const std::shared_ptr<AudioClip>& CLIP, int REPEATS, double VOLUME,
                    Completion ON_END) override;
    void setVolume(PlaybackId ID, double VOLUME) override;
    void stop(PlaybackId ID) override;
    void stopAll() override;
    bool isPlaying(PlaybackId ID) const override;

    // Main thread: the mixer reported ID finished (through the queue); runs its completion once.
    void finished(PlaybackId ID);

    struct Session; // the opened mixer, kept alive by every clip made from it

private:
    struct Active {
        int channel; // -1: the music stream
        Completion onEnd;
    };

    void halt(PlaybackId ID, int CHANNEL);

    MainThreadQueue& _queue;
    std::shared_ptr<Session> _session;
    std::map<PlaybackId, Active> _active;
    PlaybackId _lastId = 0;
    std::shared_ptr<SdlAudio*> _self; // weak handle for completions posted after destruction
};

} // namespace platform
