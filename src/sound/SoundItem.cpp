/*
 * Plays one sound through the platform's audio backend and keeps its loudness, mute state and
 * completion callback. play() starts a playback and stores its number in channel; later loudness
 * changes reach that playback through applyLoudness(). channel returns to 0 when the playback ends
 * or is stopped, and the callback runs only in the first case. Once destroy() has run, play()
 * starts nothing.
 */
#include "sound/SoundItem.h"

#include "debug.h"
#include "platform/Folders.h"
#include "platform/Platform.h"

namespace {

platform::Audio* backend() {
    platform::Platform* p = platform::Platform::instance();
    return p ? p->audio.get<platform::Audio>() : nullptr;
}

} // namespace

std::string SoundItem::resolve(const std::string& SOUND_URL) {
    const std::string FILE_URL = "file://";
    if (SOUND_URL.rfind(FILE_URL, 0) == 0) return SOUND_URL.substr(FILE_URL.size());
    if (!SOUND_URL.empty() && SOUND_URL[0] == '/') return SOUND_URL;
    platform::Platform* p = platform::Platform::instance();
    if (!p) return {};
    auto path = platform::Folders::join(p->folders().application, SOUND_URL);
    return path ? path->string() : std::string();
}

SoundItem::SoundItem(std::string ID, std::shared_ptr<platform::AudioClip> SOUND, std::string SOUND_URL,
                     int LOOPS, double VOLUME_FACTOR, bool MUSIC)
    : id(std::move(ID)), sound(std::move(SOUND)), soundUrl(std::move(SOUND_URL)), loops(LOOPS),
      _volumeFactor(VOLUME_FACTOR) {
    if (sound || soundUrl.empty()) return;
    _ownsSound = true;
    platform::Audio* audio = backend();
    std::string path = resolve(soundUrl);
    if (!audio || path.empty()) {
        debug("SoundItem: cannot open " + soundUrl);
        return;
    }
    sound = MUSIC ? audio->openMusic(path) : audio->loadClip(path);
}

SoundItem::~SoundItem() {
    destroy();
}

void SoundItem::play(Callback ON_COMPLETE) {
    // Stored even while muted, so that unmuting an endless item can restart it with the same
    // callback.
    callback = std::move(ON_COMPLETE);
    if (_mute || _destroyed) return;
    stopPlayback();
    platform::Audio* audio = backend();
    if (!audio || !sound) return;
    // The backend counts repeats after the first pass: 3 loops become 2 repeats, 1 becomes 0, and
    // a negative count also plays once.
    int repeats = loops == 0 ? ENDLESS_REPEATS : (loops > 0 ? loops - 1 : 0);
    transform = loudness();
    // The completion can only come after a later drain of the task queue, and never once the playback is
    // stopped, which destroy() does: so the item is alive whenever it runs.
    channel = audio->play(sound, repeats, transform, [this] { playbackEnded(); });
}

void SoundItem::playbackEnded() {
    // Cleared first so that a callback that calls play() or destroy() doesn't stop a playback that
    // has already ended.
    channel = 0;
    // A local copy: the callback may destroy this item (the effect list lets go of it).
    Callback done = callback;
    if (done) done(*this);
}

void SoundItem::volume(double VOLUME) {
    _volume = VOLUME;
    applyLoudness();
}

void SoundItem::volumeFactor(double FACTOR) {
    _volumeFactor = FACTOR;
    applyLoudness();
}

void SoundItem::mute(bool MUTE) {
    if (MUTE == _mute) return;
    _mute = MUTE;
    applyLoudness();
    if (_mute) {
        stopPlayback();
    } else if (loops == 0) {
        play(callback);
    }
}

void SoundItem::applyLoudness() {
    transform = loudness();
    if (!channel) return;
    if (platform::Audio* audio = backend()) audio->setVolume(channel, transform);
}

void SoundItem::stopPlayback() {
    if (!channel) return;
    if (platform::Audio* audio = backend()) audio->stop(channel);
    channel = 0;
}

void SoundItem::destroy() {
    if (_destroyed) return;
    stopPlayback();
    // Only a clip the item opened itself is closed; one passed in may be in use elsewhere. The
    // playback is stopped before its clip closes.
    if (_ownsSound && sound) sound->close();
    _destroyed = true;
    sound.reset();
    callback = nullptr;
    transform = 0;
    id.clear();
}
