/*
 * Plays clips and music through SDL_mixer and brings finished playbacks back to the game. play()
 * writes the playback id into the owner table, starts the sound and keeps its completion in
 * _active. When the sound ends, a mixer callback takes the id out of the table and posts it, and
 * finished() later runs the completion from the queue. Halting clears the owner first, so the
 * callback finds 0 and posts nothing. The table is shared with the mixer's thread under a mutex;
 * _active has no lock and belongs to the main thread.
 */
#include "platform/audio/SdlAudio.h"

#include "debug.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <mutex>

namespace platform {

namespace {

int mixVolume(double VOLUME) {
    double v = VOLUME < 0 ? 0 : (VOLUME > 1 ? 1 : VOLUME);
    // MIX_MAX_VOLUME is 128, so 0.5 gives 64, and 0.3 gives 38.4, rounded to 38.
    return int(std::floor(v * MIX_MAX_VOLUME + 0.5));
}

int mixLoops(int REPEATS) {
    // Mix_PlayChannel counts the repeats after the first play, so 2 sounds three times and -1
    // loops without end.
    return REPEATS == Audio::ENDLESS ? -1 : (REPEATS < 0 ? 0 : REPEATS);
}

// The music stream counts plays, not repeats (0 and 1 both play once).
int mixMusicPlays(int REPEATS) {
    // REPEATS of 2 gives 3 plays. ENDLESS is tested first, so INT_MAX never reaches the + 1.
    return REPEATS == Audio::ENDLESS ? -1 : (REPEATS < 0 ? 1 : REPEATS + 1);
}

// Who owns each mixer channel and the music stream, shared with the mixer's thread. Only this table is
// touched under the lock, and no mixer call is made while holding it (the mixer calls back with its own
// lock held).
struct Owners {
    std::mutex mutex;
    std::array<PlaybackId, SdlAudio::CHANNELS> channel{};
    PlaybackId music = 0;
    MainThreadQueue* queue = nullptr;
    std::weak_ptr<SdlAudio*> target;
};

Owners& owners() {
    static Owners o;
    return o;
}

// Called with the owners mutex held, because it reads queue and target, which the constructor and
// destructor change.
void post(PlaybackId ID) {
    if (!ID || !owners().queue) return;
    std::weak_ptr<SdlAudio*> target = owners().target;
    owners().queue->post([target, ID] {
        // The weak handle is resolved when the task runs; if the backend is gone by then, nothing
        // happens.
        if (auto self = target.lock()) (*self)->finished(ID);
    });
}

void channelDone(int CHANNEL) {
    PlaybackId id = 0;
    {
        std::lock_guard lock(owners().mutex);
        if (CHANNEL < 0 || CHANNEL >= SdlAudio::CHANNELS) return;
        id = owners().channel[size_t(CHANNEL)];
        // Reading and clearing the owner under one lock means an end is posted once, and the
        // channel is free for the next play().
        owners().channel[size_t(CHANNEL)] = 0;
        if (id) post(id);
    }
}

void musicDone() {
    std::lock_guard lock(owners().mutex);
    PlaybackId id = owners().music;
    owners().music = 0;
    if (id) post(id);
}

class SdlClip : public AudioClip {
public:
    SdlClip(std::string PATH, bool MUSIC, std::shared_ptr<SdlAudio::Session> SESSION)
        : AudioClip(std::move(PATH), MUSIC), session(std::move(SESSION)) {}
    ~SdlClip() override {
        // The destructor body runs before the session member is released, so the mixer is still
        // open while the sound is freed.
        if (chunk) Mix_FreeChunk(chunk);
        if (music) Mix_FreeMusic(music);
    }
    Mix_Chunk* chunk = nullptr;
    Mix_Music* music = nullptr;
    std::shared_ptr<SdlAudio::Session> session; // the mixer stays open while any clip lives
};

} // namespace

struct SdlAudio::Session {
    bool device = false;
    Session() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            debug("Audio: no audio device (" + std::string(SDL_GetError()) + "); the game runs silently");
            return;
        }
        Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            debug("Audio: no audio device (" + std::string(Mix_GetError()) + "); the game runs silently");
            // device stays false, so the destructor will do nothing and the steps taken so far are
            // undone here.
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
        device = true;
        Mix_AllocateChannels(CHANNELS);
        Mix_ChannelFinished(&channelDone);
        Mix_HookMusicFinished(&musicDone);
        std::string decoders;
        for (int i = 0; i < Mix_GetNumChunkDecoders(); i++)
            decoders += std::string(" ") + Mix_GetChunkDecoder(i);
        decoders += " / music:";
        for (int i = 0; i < Mix_GetNumMusicDecoders(); i++)
            decoders += std::string(" ") + Mix_GetMusicDecoder(i);
        debug("Audio: " + std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") +
              ", decoders:" + decoders);
    }
    ~Session() {
        if (!device) return;
        {
            std::lock_guard lock(owners().mutex);
            owners().channel.fill(0);
            owners().music = 0;
        }
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        Mix_ChannelFinished(nullptr);
        Mix_HookMusicFinished(nullptr);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

SdlAudio::SdlAudio(MainThreadQueue& QUEUE) : _queue(QUEUE), _self(std::make_shared<SdlAudio*>(this)) {
    _session = std::make_shared<Session>();
    std::lock_guard lock(owners().mutex);
    owners().queue = &_queue;
    owners().target = _self;
}

SdlAudio::~SdlAudio() {
    stopAll();
    std::lock_guard lock(owners().mutex);
    // The table is cleared only if it still points to this object; a backend created later may
    // have taken it over.
    if (owners().target.lock() == _self) {
        owners().queue = nullptr;
        owners().target.reset();
    }
}

SdlAudio& SdlAudio::install(Platform& PLATFORM) {
    auto audio = std::make_unique<SdlAudio>(PLATFORM.tasks());
    // Moving the unique_ptr leaves the object at the same address, so this reference stays good.
    SdlAudio& installed = *audio;
    PLATFORM.audio.fill<Audio>(std::move(audio));
    return installed;
}

bool SdlAudio::hasDevice() const {
    return _session->device;
}

std::shared_ptr<AudioClip> SdlAudio::loadClip(const std::string& PATH) {
    auto clip = std::make_shared<SdlClip>(PATH, false, _session);
    // Without a device only the file's existence is checked. The clip keeps a null chunk, and
    // play() returns 0 for it.
    if (!_session->device) {
        if (std::filesystem::exists(PATH)) return clip; // silent, but the clip exists
        debug("Audio: cannot load " + PATH + ": no such file");
        return nullptr;
    }
    clip->chunk = Mix_LoadWAV(PATH.c_str());
    if (!clip->chunk) {
        debug("Audio: cannot load " + PATH + ": " + Mix_GetError());
        return nullptr;
    }
    return clip;
}

std::shared_ptr<AudioClip> SdlAudio::openMusic(const std::string& PATH) {
    auto clip = std::make_shared<SdlClip>(PATH, true, _session);
    if (!_session->device) {
        if (std::filesystem::exists(PATH)) return clip;
        debug("Audio: cannot open music " + PATH + ": no such file");
        return nullptr;
    }
    clip->music = Mix_LoadMUS(PATH.c_str());
    if (!clip->music) {
        debug("Audio: cannot open music " + PATH + ": " + Mix_GetError());
        return nullptr;
    }
    return clip;
}

PlaybackId SdlAudio::play(const std::shared_ptr<AudioClip>& CLIP, int REPEATS, double VOLUME,
                          Completion ON_END) {
    auto clip = std::dynamic_pointer_cast<SdlClip>(CLIP);
    if (!clip || clip->isClosed() || !_session->device || (!clip->chunk && !clip->music)) return 0;
    PlaybackId id = ++_lastId;
    if (clip->music) {
        // At most one entry is music, so the loop stops after the first, which also avoids
        // stepping from the erased iterator. The old completion goes with the entry.
        for (auto it = _active.begin(); it != _active.end(); ++it)
            if (it->second.channel < 0) {
                halt(it->first, -1);
                _active.erase(it);
                break;
            }
        {
            std::lock_guard lock(owners().mutex);
            // Set before Mix_PlayMusic, so musicDone() finds the id even if a very short track
            // ends at once.
            owners().music = id;
        }
        Mix_VolumeMusic(mixVolume(VOLUME));
        if (Mix_PlayMusic(clip->music, mixMusicPlays(REPEATS)) != 0) {
            std::lock_guard lock(owners().mutex);
            if (owners().music == id) owners().music = 0;
            debug("Audio: cannot play " + clip->path() + ": " + Mix_GetError());
            return 0;
        }
        _active[id] = {-1, std::move(ON_END)};
        return id;
    }
    int channel = -1;
    {
        std::lock_guard lock(owners().mutex);
        for (int c = 0; c < CHANNELS && channel < 0; c++)
            if (!owners().channel[size_t(c)]) channel = c;
        // The channel is claimed before the sound starts, so channelDone() finds the id even if
        // the clip ends before Mix_PlayChannel returns.
        if (channel >= 0) owners().channel[size_t(channel)] = id;
    }
    // A channel just halted behind our back may still report itself playing for a moment: skip it.
    if (channel >= 0 && Mix_Playing(channel)) {
        std::lock_guard lock(owners().mutex);
        owners().channel[size_t(channel)] = 0;
        channel = -1;
    }
    if (channel < 0) return 0;
    Mix_Volume(channel, mixVolume(VOLUME));
    if (Mix_PlayChannel(channel, clip->chunk, mixLoops(REPEATS)) < 0) {
        std::lock_guard lock(owners().mutex);
        if (owners().channel[size_t(channel)] == id) owners().channel[size_t(channel)] = 0;
        return 0;
    }
    _active[id] = {channel, std::move(ON_END)};
    return id;
}

void SdlAudio::setVolume(PlaybackId ID, double VOLUME) {
    auto it = _active.find(ID);
    if (it == _active.end()) return;
    if (it->second.channel < 0)
        Mix_VolumeMusic(mixVolume(VOLUME));
    else
        Mix_Volume(it->second.channel, mixVolume(VOLUME));
}

void SdlAudio::halt(PlaybackId ID, int CHANNEL) {
    bool owned = false;
    {
        std::lock_guard lock(owners().mutex);
        PlaybackId& owner = CHANNEL < 0 ? owners().music : owners().channel[size_t(CHANNEL)];
        // Playback 5 may have ended on channel 3 and playback 9 taken that channel before
        // finished(5) ran; stop(5) then finds 9 as the owner and leaves that sound alone.
        owned = owner == ID;
        if (owned) owner = 0;
    }
    if (!owned) return;
    if (CHANNEL < 0)
        Mix_HaltMusic();
    else
        Mix_HaltChannel(CHANNEL);
}

void SdlAudio::stop(PlaybackId ID) {
    auto it = _active.find(ID);
    if (it == _active.end()) return;
    int channel = it->second.channel;
    // With the entry gone, a finish already waiting in the queue finds nothing to complete.
    _active.erase(it);
    halt(ID, channel);
}

void SdlAudio::stopAll() {
    _active.clear();
    if (!_session->device) return;
    {
        std::lock_guard lock(owners().mutex);
        owners().channel.fill(0);
        owners().music = 0;
    }
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
}

bool SdlAudio::isPlaying(PlaybackId ID) const {
    // Stays true after the sound itself has ended, until the queue runs finished().
    return _active.count(ID) != 0;
}

void SdlAudio::finished(PlaybackId ID) {
    auto it = _active.find(ID);
    if (it == _active.end()) return;
    // Moved out and erased before the call, so the callback can start or stop playbacks while no
    // iterator into _active is in use.
    Completion onEnd = std::move(it->second.onEnd);
    _active.erase(it);
    if (onEnd) onEnd();
}

} // namespace platform
