/*
 * Keeps an entry for each started playback in a vector that is never shortened, so an id is the
 * entry's index plus one and stays valid after the playback ends. complete() marks an entry
 * inactive and posts its completion to the queue, while stop() and stopAll() drop the completion
 * held in the entry.
 */
#include "platform/audio/RecordingAudio.h"

#include "debug.h"

namespace platform {

std::shared_ptr<AudioClip> RecordingAudio::loadClip(const std::string& PATH) {
    // Recorded before the failure check, so failed loads are listed too.
    loads.push_back(PATH);
    if (_failing.count(PATH)) {
        debug("Audio: cannot load " + PATH);
        return nullptr;
    }
    return std::make_shared<AudioClip>(PATH, false);
}

std::shared_ptr<AudioClip> RecordingAudio::openMusic(const std::string& PATH) {
    loads.push_back(PATH);
    if (_failing.count(PATH)) {
        debug("Audio: cannot open music " + PATH);
        return nullptr;
    }
    return std::make_shared<AudioClip>(PATH, true);
}

PlaybackId RecordingAudio::play(const std::shared_ptr<AudioClip>& CLIP, int REPEATS, double VOLUME,
                                Completion ON_END) {
    if (!CLIP || CLIP->isClosed() || _noFree) return 0;
    if (CLIP->isMusic())
        for (Playback& p : _playbacks)
            if (p.music) p.active = false;
    Playback p;
    // The first playback gets id 1 at index 0, which leaves 0 to mean none. Calls refused above
    // use up no id.
    p.id = PlaybackId(_playbacks.size() + 1);
    p.path = CLIP->path();
    p.music = CLIP->isMusic();
    p.repeats = REPEATS;
    p.volume = VOLUME;
    p.active = true;
    p.onEnd = std::move(ON_END);
    _playbacks.push_back(std::move(p));
    return _playbacks.back().id;
}

void RecordingAudio::setVolume(PlaybackId ID, double VOLUME) {
    if (ID == 0 || ID > _playbacks.size() || !_playbacks[ID - 1].active) return;
    _playbacks[ID - 1].volume = VOLUME;
}

void RecordingAudio::stop(PlaybackId ID) {
    if (ID == 0 || ID > _playbacks.size()) return;
    _playbacks[ID - 1].active = false;
    _playbacks[ID - 1].onEnd = nullptr;
}

void RecordingAudio::stopAll() {
    for (Playback& p : _playbacks) {
        p.active = false;
        p.onEnd = nullptr;
    }
}

bool RecordingAudio::isPlaying(PlaybackId ID) const {
    const Playback* p = find(ID);
    return p && p->active;
}

void RecordingAudio::complete(PlaybackId ID) {
    if (ID == 0 || ID > _playbacks.size() || !_playbacks[ID - 1].active) return;
    // The task posted below keeps the id rather than a pointer, because a play() before it runs
    // may reallocate the vector.
    _playbacks[ID - 1].active = false;
    // As on a device: a stop that comes before the queue delivers the completion still cancels it.
    _queue.post([this, ID] {
        // Moved to a local first, since the callback may itself call play() and so move the
        // entries.
        Completion onEnd = std::move(_playbacks[ID - 1].onEnd);
        _playbacks[ID - 1].onEnd = nullptr;
        if (onEnd) onEnd();
    });
}

// The returned pointer holds only until the next play(), which may move the entries.
const RecordingAudio::Playback* RecordingAudio::find(PlaybackId ID) const {
    if (ID == 0 || ID > _playbacks.size()) return nullptr;
    return &_playbacks[ID - 1];
}

std::vector<const RecordingAudio::Playback*> RecordingAudio::activeOf(const std::string& PATH) const {
    std::vector<const Playback*> out;
    for (const Playback& p : _playbacks)
        if (p.active && p.path == PATH) out.push_back(&p);
    return out;
}

} // namespace platform
