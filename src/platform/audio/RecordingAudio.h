#pragma once
// The audio backend of the tests: plays nothing, records every load, playback, volume and stop, and lets
// the test end a playback as the device would (its completion then arrives through the main-thread queue).
#include "platform/MainThreadQueue.h"
#include "platform/audio/Audio.h"

#include <set>
#include <vector>

namespace platform {

class RecordingAudio : public Audio {
public:
    struct Playback {
        PlaybackId id = 0;
        std::string path;
        bool music = false;
        int repeats = 0;
        double volume = 0;
        bool active = false;
        Completion onEnd;
    };

    explicit RecordingAudio(MainThreadQueue& QUEUE = MainThreadQueue::instance()) : _queue(QUEUE) {}

    std::shared_ptr<AudioClip> loadClip(const std::string& PATH) override;
    std::shared_ptr<AudioClip> openMusic(const std::string& PATH) override;
    PlaybackId play(const std::shared_ptr<AudioClip>& CLIP, int REPEATS, double VOLUME,
                    Completion ON_END) override;
    void setVolume(PlaybackId ID, double VOLUME) override;
    void stop(PlaybackId ID) override;
    void stopAll() override;
    bool isPlaying(PlaybackId ID) const override;

    // Test controls.
    void failPath(const std::string& PATH) { _failing.insert(PATH); }
    void setNoFreePlayback(bool NONE) { _noFree = NONE; }
    // The playback ends by itself: its completion is posted to the queue.
    void complete(PlaybackId ID);

    // Every playback ever started, in order.
    const std::vector<Playback>& playbacks() const { return _playbacks; }
    const Playback* find(PlaybackId ID) const;
    // Playbacks of PATH now sounding.
    std::vector<const Playback*> activeOf(const std::string& PATH) const;
    std::vector<std::string> loads;

private:
    MainThreadQueue& _queue;
    std::set<std::string> _failing;
    bool _noFree = false;
    std::vector<Playback> _playbacks;
};

} // namespace platform
