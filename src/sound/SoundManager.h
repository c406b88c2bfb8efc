#pragma once
// Every sound of the game but the car's engine noise: effects by id, the music, and named looping channels,
// under one gating rule made of the sound mode and the application's state.
//   mode 0: silent; 1: effects and channels; 2: music too.
// Nothing sounds until the engine sets the stored mode, clears appMuted and makes the application active.
#include "sound/SoundItem.h"
#include "utils/Signal.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SoundManager {
public:
    static inline const std::string CAR_OUT = "carout";
    static inline const std::string CAR_SKID = "carskid";
    static inline const std::string CUP_1 = "cup1";
    static inline const std::string CUP_2 = "cup2";
    static inline const std::string CUP_3 = "cup3";
    static inline const std::string CLICK_0 = "click0";
    static inline const std::string SWOOSH_0 = "swoosh_0";
    static inline const std::string SWOOSH_1 = "swoosh_1";
    static inline const std::string SWOOSH_2 = "swoosh_2";
    static inline const std::string BOOM = "boom";
    static inline const std::string SCREEN_WIN = "win";
    static inline const std::string SCREEN_FAIL = "fail";
    static inline const std::string LAST_LAP = "lastLap";
    // Menus and races play the same music.
    static inline const std::string THEME = "theme";
    static inline const std::string INGAME = "theme";
    static inline const std::string MUSIC_FILE = "sounds/a-step-ahead.mp3";
    static constexpr double MUSIC_VOLUME_FACTOR = 0.55;

    // The 13 effect ids, and where each clip lies in the application folder.
    static const std::vector<std::string>& effectIds();
    static std::string effectFile(const std::string& ID);

    // Where a new mode is kept: the engine's soSetInt, which writes the settings store.
    using SettingWriter = std::function<void(const std::string& KEY, int VALUE)>;

    explicit SoundManager(SettingWriter SO_SET_INT = nullptr);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    Signal<int> signalMuteChange;

    int mute() const { return _mute; }
    // Stores the mode (also an unchanged one), writes it under "mute", dispatches signalMuteChange, gates.
    void mute(int MODE);
    bool appMuted() const { return _appMuted; }
    void appMuted(bool MUTED);
    bool appActive() const { return _appActive; }
    void appActive(bool ACTIVE);

    // A one-shot effect; nothing in mode 0 or for an id without a clip.
    void play(const std::string& ID);
    // Switches the music; the same id plays on, none stops it.
    void setMusic(const std::optional<std::string>& ID);
    // Tweens volumeMusic to VOLUME over TIME seconds after DELAY seconds; fades run beside each other.
    void musicFade(double VOLUME, double TIME = 1, double DELAY = 0);

    // An endless loop of the effect on the channel (the old item is destroyed); null for no id or no clip.
    std::shared_ptr<SoundItem> setChannel(const std::string& CHANNEL_ID,
                                          const std::optional<std::string>& ID);
    // A prepared item on the channel, with the manager's volume and the gating; null for no item.
    std::shared_ptr<SoundItem> setChannelItem(const std::string& CHANNEL_ID, std::shared_ptr<SoundItem> ITEM);
    std::shared_ptr<SoundItem> getChannel(const std::string& CHANNEL_ID) const;
    void removeChannel(const std::string& CHANNEL_ID);

    double volumeFx() const { return _volumeFx; }
    void volumeFx(double VOLUME);
    double volumeMusic() const { return _volumeMusic; }
    void volumeMusic(double VOLUME);

    // Destroys every effect and channel item; the music is left alone.
    void stopSounds();
    // Stops everything, ends the fades, and lets go of the clips.
    void destroy();

    const std::shared_ptr<SoundItem>& musicItem() const { return _music; }
    const std::vector<std::shared_ptr<SoundItem>>& effectItems() const { return _effects; }

private:
    bool musicAllowed() const { return _appActive && !_appMuted && _mute == 2; }
    bool silent() const { return _mute == 0 || !_appActive || _appMuted; }
    void applyGating();
    void effectEnded(SoundItem& ITEM);
    void musicEnded(SoundItem& ITEM);

    SettingWriter _soSetInt;
    int _mute = 2;
    bool _appActive = false;
    bool _appMuted = true;
    double _volumeFx = 1;
    double _volumeMusic = 1;
    std::shared_ptr<SoundItem> _music;
    std::map<std::string, std::vector<std::string>> _playlists;
    std::map<std::string, std::shared_ptr<platform::AudioClip>> _clips;
    std::vector<std::shared_ptr<SoundItem>> _effects;
    std::map<std::string, std::shared_ptr<SoundItem>> _channels;
    std::shared_ptr<int> _alive = std::make_shared<int>(0); // fades end with the manager
};
