#pragma once
// A sound the audio backend can play: a decoded clip or an opened music stream. Backends derive from it.
#include <string>

namespace platform {

class AudioClip {
public:
    AudioClip(std::string PATH, bool MUSIC) : _path(std::move(PATH)), _music(MUSIC) {}
    virtual ~AudioClip() = default;
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& path() const { return _path; }
    bool isMusic() const { return _music; }
    bool isClosed() const { return _closed; }
    // Ends streaming; a closed sound no longer plays. Closing twice, or a clip that doesn't stream, is fine.
    virtual void close() { _closed = true; }

private:
    std::string _path;
    bool _music;
    bool _closed = false;
};

} // namespace platform
