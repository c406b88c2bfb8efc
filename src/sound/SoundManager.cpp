/*
 * Keeps the game's effects, music and named channels in step with the sound mode and the
 * application's state. The constructor loads the effect clips, and play and setChannel wrap a
 * loaded clip in a new SoundItem. A change of mode or application state ends in applyGating, which
 * drops, restarts or mutes what is held; play and setMusic go through it as well. Finished effects
 * and music come back through effectEnded and musicEnded, which drop the item or move on to the
 * next file. The callbacks hold a bare this, so the manager has to outlive the items it started.
 */
#include "sound/SoundManager.h"

#include "debug.h"
#include "platform/Platform.h"

#include <algorithm>

const std::vector<std::string>& SoundManager::effectIds() {
    static const std::vector<std::string> IDS = {CAR_OUT,    CAR_SKID,    CUP_1,    CUP_2,    CUP_3,
                                                 CLICK_0,    SWOOSH_0,    SWOOSH_1, SWOOSH_2, BOOM,
                                                 SCREEN_WIN, SCREEN_FAIL, LAST_LAP};
    return IDS;
}

// The id is used as the file name unchanged: "carout" gives "sounds/fx/carout.wav".
std::string SoundManager::effectFile(const std::string& ID) {
    return "sounds/fx/" + ID + ".wav";
}

SoundManager::SoundManager(SettingWriter SO_SET_INT) : _soSetInt(std::move(SO_SET_INT)) {
    _playlists[THEME] = {MUSIC_FILE};
    platform::Platform* p = platform::Platform::instance();
    platform::Audio* audio = p ? p->audio.get<platform::Audio>() : nullptr;
    // Without audio _clips stays empty, so play and setChannel return at their clip lookup.
    if (!audio) {
        debug("SoundManager: no audio backend, the game runs silently");
        return;
    }
    for (const std::string& id : effectIds()) {
        std::string path = SoundItem::resolve(effectFile(id));
        // An id gets an entry only when its path resolved and the clip loaded, so a clip found in
        // _clips is never null.
        if (auto clip = path.empty() ? nullptr : audio->loadClip(path)) _clips[id] = std::move(clip);
    }
}

SoundManager::~SoundManager() {
    destroy();
}

void SoundManager::destroy() {
    // Fades write through this, so they are ended before the members they touch are torn down.
    if (platform::Platform* p = platform::Platform::instance()) p->tweens().killTweensOf(this);
    // Replacing the token expires the weak pointer that each earlier musicFade handed to its
    // tween.
    _alive = std::make_shared<int>(0);
    stopSounds();
    if (_music) _music->destroy();
    _music.reset();
    _clips.clear();
    signalMuteChange.removeAll();
}

void SoundManager::mute(int MODE) {
    _mute = MODE;
    if (_soSetInt) _soSetInt("mute", MODE);
    // Listeners run before the gating: they already read the new mode, while the sounds are still
    // in their old state.
    signalMuteChange.dispatch(MODE);
    applyGating();
}

void SoundManager::appMuted(bool MUTED) {
    _appMuted = MUTED;
    applyGating();
}

void SoundManager::appActive(bool ACTIVE) {
    _appActive = ACTIVE;
    applyGating();
}

// Brings every held item in line with the current flags. Music that is not allowed is destroyed
// rather than paused, so it later starts afresh, and with THEME whatever id played before.
void SoundManager::applyGating() {
    if (!musicAllowed()) {
        if (_music) _music->destroy();
        _music.reset();
    } else if (!_music) {
        // setMusic calls back into applyGating, but _music is set by then, so the nesting stops
        // after one level.
        setMusic(THEME);
    }
    bool quiet = silent();
    // A muted one-shot never completes and is never restarted: let it go.
    if (quiet) {
        // The list is emptied before any item is destroyed, so an effectEnded call during the loop
        // finds nothing and cannot disturb the iteration.
        std::vector<std::shared_ptr<SoundItem>> effects;
        effects.swap(_effects);
        for (auto& item : effects)
            item->destroy();
    }
    for (auto& [name, item] : _channels)
        item->mute(quiet);
    if (_music) _music->mute(false);
}

// Each call makes its own item, so the same effect can overlap itself.
void SoundManager::play(const std::string& ID) {
    if (_mute == 0) return;
    auto clip = _clips.find(ID);
    if (clip == _clips.end()) return;
    // Inactive or application-muted, the gating would cut it at once: not even a blip of it is started.
    if (!silent()) {
        auto item = std::make_shared<SoundItem>(ID, clip->second, "", 1);
        item->volume(_volumeFx);
        item->play([this](SoundItem& ITEM) { effectEnded(ITEM); });
        // Without a free playback it would never complete.
        if (item->channel) _effects.push_back(item);
    }
    // Runs even when no effect was started; it also starts the theme if music is allowed and none
    // is held.
    applyGating();
}

void SoundManager::effectEnded(SoundItem& ITEM) {
    // Matched by address, because several items may share one id.
    auto it = std::find_if(_effects.begin(), _effects.end(), [&](const auto& E) { return E.get() == &ITEM; });
    if (it == _effects.end()) return;
    // Holding the pointer here keeps ITEM valid after the erase, until destroy has returned.
    std::shared_ptr<SoundItem> item = std::move(*it);
    _effects.erase(it);
    item->destroy();
}

void SoundManager::setMusic(const std::optional<std::string>& ID) {
    if (_music) {
        if (ID && _music->id == *ID) return;
        _music->destroy();
        _music.reset();
    }
    if (!ID) return;
    auto list = _playlists.find(*ID);
    if (list == _playlists.end() || list->second.empty()) return;
    std::string file = list->second.front();
    // The file just taken goes to the back, so [a, b, c] plays a and leaves [b, c, a]. This
    // happens even if the gate below then refuses to open the file.
    std::rotate(list->second.begin(), list->second.begin() + 1, list->second.end());
    // Not opened at all where the gating would drop it at once.
    if (!musicAllowed()) return;
    _music = std::make_shared<SoundItem>(*ID, nullptr, file, 0, MUSIC_VOLUME_FACTOR, true);
    _music->volume(_volumeMusic);
    _music->play([this](SoundItem& ITEM) { musicEnded(ITEM); });
    applyGating();
}

void SoundManager::musicEnded(SoundItem& ITEM) {
    debug("MUSIC END");
    if (_music.get() != &ITEM) return;
    // _music has to be empty before setMusic runs, or the same id would count as still playing and
    // no next file would start.
    std::shared_ptr<SoundItem> ended = std::move(_music);
    std::string id = ended->id;
    ended->destroy();
    setMusic(id);
}

void SoundManager::musicFade(double VOLUME, double TIME, double DELAY) {
    platform::Platform* p = platform::Platform::instance();
    if (!p) return;
    // The tween goes through volumeMusic, so the stored level follows the fade and music started
    // midway begins at the current value.
    platform::tween::TweenProperty property{[this] { return _volumeMusic; },
                                            [this](double VALUE) { volumeMusic(VALUE); }};
    p->tweens().to(this, TIME, {{property, VOLUME}},
                   {.delay = DELAY, .overwrite = false, .alive = std::weak_ptr<const void>(_alive)});
}

std::shared_ptr<SoundItem> SoundManager::setChannel(const std::string& CHANNEL_ID,
                                                    const std::optional<std::string>& ID) {
    // The old item goes first, so the channel ends up empty when the id is absent or has no clip.
    removeChannel(CHANNEL_ID);
    if (!ID) return nullptr;
    auto clip = _clips.find(*ID);
    if (clip == _clips.end()) return nullptr;
    return setChannelItem(CHANNEL_ID, std::make_shared<SoundItem>(*ID, clip->second, "", 0));
}

std::shared_ptr<SoundItem> SoundManager::setChannelItem(const std::string& CHANNEL_ID,
                                                        std::shared_ptr<SoundItem> ITEM) {
    auto old = _channels.find(CHANNEL_ID);
    // Setting the item the channel already holds must not destroy it; a null ITEM does clear the
    // channel.
    if (old != _channels.end() && old->second != ITEM) removeChannel(CHANNEL_ID);
    if (!ITEM) return nullptr;
    _channels[CHANNEL_ID] = ITEM;
    ITEM->volume(_volumeFx);
    ITEM->mute(silent());
    // A muted item is kept on the channel without being started, and one that already has a
    // playback is not restarted. The item's own callback is used, so a prepared item keeps its
    // handler.
    if (!ITEM->mute() && !ITEM->channel) ITEM->play(ITEM->callback);
    return ITEM;
}

std::shared_ptr<SoundItem> SoundManager::getChannel(const std::string& CHANNEL_ID) const {
    auto it = _channels.find(CHANNEL_ID);
    return it == _channels.end() ? nullptr : it->second;
}

void SoundManager::removeChannel(const std::string& CHANNEL_ID) {
    auto it = _channels.find(CHANNEL_ID);
    if (it == _channels.end()) return;
    // Taken out of the map before destroy, so a lookup made meanwhile no longer finds the channel.
    std::shared_ptr<SoundItem> item = std::move(it->second);
    _channels.erase(it);
    item->destroy();
}

void SoundManager::volumeFx(double VOLUME) {
    // Stored as well as applied, because items created later take their volume from this field.
    _volumeFx = VOLUME;
    for (auto& item : _effects)
        item->volume(VOLUME);
    for (auto& [name, item] : _channels)
        item->volume(VOLUME);
}

void SoundManager::volumeMusic(double VOLUME) {
    _volumeMusic = VOLUME;
    if (_music) _music->volume(VOLUME);
}

void SoundManager::stopSounds() {
    // Both containers are swapped into locals first, so callbacks during destroy see them already
    // empty.
    std::vector<std::shared_ptr<SoundItem>> effects;
    effects.swap(_effects);
    for (auto& item : effects)
        item->destroy();
    std::map<std::string, std::shared_ptr<SoundItem>> channels;
    channels.swap(_channels);
    for (auto& [name, item] : channels)
        item->destroy();
}
