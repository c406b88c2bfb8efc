#pragma once
// What a player's car asks of the sound manager and the native library: the skid loop's volume, the crash
// effect, the vibration and the engine pitch. Until those exist the game runs on the silent default; the
// engine installs the real one, tests a recording one.
#include <string>

class CarEffects {
public:
    virtual ~CarEffects() = default;

    // The sound mode: 0 silent, 1 effects only, 2 music and effects.
    virtual int soundMode() const { return 0; }
    virtual bool hasChannel(const std::string& /*CHANNEL*/) const { return false; }
    // Makes CHANNEL loop the effect ID, silent until its volume is set.
    virtual void startLoop(const std::string& /*CHANNEL*/, const std::string& /*ID*/) {}
    virtual void setChannelVolume(const std::string& /*CHANNEL*/, double /*FACTOR*/) {}
    // Stops the channel and forgets it (the sound manager's setChannel with no sound).
    virtual void removeChannel(const std::string& /*CHANNEL*/) {}
    virtual void playEffect(const std::string& /*ID*/) {}
    virtual void vibrate() {}
    // Unlimited here; the native side limits it to -1..1.
    virtual void setEnginePitch(double /*PITCH*/) {}

    // The installed effects, the silent default when none is.
    static CarEffects& instance();
    // Not owned; null puts the silent default back.
    static void setInstance(CarEffects* EFFECTS);
};
