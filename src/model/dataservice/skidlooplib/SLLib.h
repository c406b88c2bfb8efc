#pragma once
// The native services of the game, as every part of it reaches them (Engine::instance->model->slLibrary).
// This base owns the internet reachability and the pause and resume signals; its services do nothing and its
// queries answer false. SLLibrary is the class used at run time.
#include "platform/net/ReachabilityMonitor.h"
#include "utils/Signal.h"
#include "utils/TextForm.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class SLLib {
public:
    // What the reachability monitor probes.
    static std::string REACHABILITY_URL;

    SLLib();
    virtual ~SLLib();
    SLLib(const SLLib&) = delete;
    SLLib& operator=(const SLLib&) = delete;

    // The extension asks the application to pause, or to resume.
    Signal<> signalPause;
    Signal<> signalResume;

    // Null shows nothing.
    virtual void debugDialog(const std::optional<std::string>& /*TEXT*/) {}
    virtual void showSettings() {}
    // The monitor's last report; true until the first one.
    bool isInternet() const { return _isInternet; }
    virtual void init(bool /*FLAG*/, const std::optional<std::string>& /*RESERVED*/,
                      const std::optional<std::string>& /*ANALYTICS*/) {}
    // True when the native side consumed the back key.
    virtual bool backButtonPressed() { return false; }
    virtual void setPage(const std::string& /*PAGE*/, const std::optional<std::string>& /*DATA*/) {}
    virtual void showLoader(bool /*VAL*/) {}
    virtual bool showRating() { return false; }
    // Any values: each becomes text (a list its elements joined with ","), the texts joined with ", ".
    template <typename... Values> void sendDebug(const Values&... VALUES) {
        sendDebugTexts(std::vector<std::string>{toText(VALUES)...});
    }
    // The same for values already turned into texts (the log's forwarder hands these).
    virtual void sendDebugTexts(const std::vector<std::string>& /*TEXTS*/) {}
    virtual void vibrate() {}
    virtual void trackEvent(const std::string& /*CATEGORY*/, const std::string& /*ACTION*/,
                            const std::optional<std::string>& /*LABEL*/ = std::nullopt, int /*VALUE*/ = -1) {}
    virtual void appActivated() {}
    virtual void appDeactivated() {}
    virtual void notifyNoInternet() {}
    // The last engine-sound volume set, 0 to 1.
    virtual double engineVolume() const { return _engineVolume; }
    virtual void engineVolume(double /*VOLUME*/) {}
    virtual bool engineRunning() const { return false; }
    virtual void enginePitch(double /*PITCH*/) {}
    virtual void engineStart(const std::string& /*SOUND*/) {}
    virtual void engineStop(bool /*FADE_OUT*/) {}
    virtual void destroy() {}

protected:
    double _engineVolume = 1;

private:
    void onReachability();

    std::unique_ptr<platform::net::ReachabilityMonitor> _reachability;
    bool _isInternet = true;
};
