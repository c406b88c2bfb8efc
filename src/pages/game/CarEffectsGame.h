#pragma once
// The player's car's sounds and feel during a race: the skid loop and the crash effect through the engine's
// sound manager, vibration and engine pitch through the native library. The race page installs one for its
// life; without an engine, a sound manager or a model each call does nothing.
#include "logic/CarEffects.h"

class SoundManager;
class SLLib;

class CarEffectsGame : public CarEffects {
public:
    int soundMode() const override;
    bool hasChannel(const std::string& CHANNEL) const override;
    void startLoop(const std::string& CHANNEL, const std::string& ID) override;
    void setChannelVolume(const std::string& CHANNEL, double FACTOR) override;
    void removeChannel(const std::string& CHANNEL) override;
    void playEffect(const std::string& ID) override;
    void vibrate() override;
    void setEnginePitch(double PITCH) override;

private:
    static SoundManager* sounds();
    static SLLib* library();
};
