#pragma once
// Sound playback as the game sees it: decoded clips for effects and looping channels, one music stream,
// a volume per playback. Completions come back through the main-thread queue, never inside the call that
// started the playback; a playback that is stopped never completes.
#include "platform/audio/AudioClip.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

using PlaybackId = std::uint64_t; // 0: no playback

class Audio {
public:
    using Completion = std::function<void()>;
    // Repeats that mean "until stopped".
    static constexpr int ENDLESS = INT_MAX;

    virtual ~Audio() = default;

    // Decodes a whole file into memory (effects, ambience loops). Null, with a log line, when it can't.
    virtual std::shared_ptr<AudioClip> loadClip(const std::string& PATH) = 0;
    // Opens a file for streaming as music; only one music plays at a time. Null, with a log line, on failure.
    virtual std::shared_ptr<AudioClip> openMusic(const std::string& PATH) = 0;
    // Plays CLIP from its start and then REPEATS more times, at VOLUME (0..1). A new music playback takes
    // over the stream from the old one, which ends without completion. Returns 0 when nothing can play
    // (no free playback, no device, a null or closed clip); then no completion comes either.
    virtual PlaybackId play(const std::shared_ptr<AudioClip>& CLIP, int REPEATS, double VOLUME,
                            Completion ON_END) = 0;
    virtual void setVolume(PlaybackId ID, double VOLUME) = 0;
    // Ends a playback without completion; unknown or finished ids are ignored.
    virtual void stop(PlaybackId ID) = 0;
    // Ends every playback without completion (the application going to the background).
    virtual void stopAll() = 0;
    virtual bool isPlaying(PlaybackId ID) const = 0;
};

} // namespace platform
