#pragma once
// One playing sound: an effect, the music or the item of a named channel. Its loudness is 0 while muted and
// volume × volumeFactor otherwise, applied to the playback as soon as any of the three changes.
#include "platform/audio/Audio.h"

#include <functional>
#include <memory>
#include <string>

class SoundItem {
public:
    using Callback = std::function<void(SoundItem& ITEM)>;
    // Asked of the platform for an endless item (loop count 0): the largest 32-bit signed integer.
    static constexpr int ENDLESS_REPEATS = 2147483647;

    // Without SOUND the item opens SOUND_URL itself, at once: a path in the application folder, an absolute
    // path or a "file://" URL. MUSIC streams it as the one music; anything else is decoded whole.
    SoundItem(std::string ID, std::shared_ptr<platform::AudioClip> SOUND, std::string SOUND_URL = "",
              int LOOPS = 1, double VOLUME_FACTOR = 1, bool MUSIC = false);
    ~SoundItem();
    SoundItem(const SoundItem&) = delete;
    SoundItem& operator=(const SoundItem&) = delete;

    std::string id;
    std::shared_ptr<platform::AudioClip> sound;
    std::string soundUrl;
    platform::PlaybackId channel = 0; // the current playback, 0 for none
    double transform = 0;             // the loudness last applied to the playback
    int loops;                        // plays in a row; 0 is endless
    Callback callback;

    // Starts from the beginning (a muted item doesn't); ON_COMPLETE gets the item when the playback ends.
    void play(Callback ON_COMPLETE = nullptr);
    double volume() const { return _volume; }
    void volume(double VOLUME);
    double volumeFactor() const { return _volumeFactor; }
    void volumeFactor(double FACTOR);
    bool mute() const { return _mute; }
    // Muting stops the playback without completion; unmuting restarts an endless item from the beginning
    // and leaves a finite one stopped.
    void mute(bool MUTE);
    // Stops without completion, closes what the item streams, drops its references.
    void destroy();
    bool isDestroyed() const { return _destroyed; }

    // Turns SOUND_URL into a file path; empty when it names nothing we may open.
    static std::string resolve(const std::string& SOUND_URL);

private:
    double loudness() const { return _mute ? 0.0 : _volume * _volumeFactor; }
    void applyLoudness();
    void stopPlayback();
    void playbackEnded();

    double _volume = 1;
    double _volumeFactor;
    bool _mute = false;
    bool _ownsSound = false; // opened from soundUrl, so closed by destroy()
    bool _destroyed = false;
};
