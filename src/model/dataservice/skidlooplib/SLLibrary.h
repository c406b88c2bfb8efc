#pragma once
// The native services over the game's own extension. Where the extension is missing the bridge drops every
// call, while the rules kept here (sound-mode gating, the engine volume and its fade, reachability) still
// run.
#include "model/dataservice/skidlooplib/SLLib.h"
#include "skidlooplib/SkidLoopLib.h"

#include <memory>

class SLLibrary : public SLLib {
public:
    // How long database writes already queued may take to finish when the extension ends the application.
    static int EXIT_WRITES_WAIT_MS;

    SLLibrary();
    ~SLLibrary() override;

    void debugDialog(const std::optional<std::string>& TEXT) override;
    void showSettings() override;
    void init(bool FLAG, const std::optional<std::string>& RESERVED,
              const std::optional<std::string>& ANALYTICS) override;
    bool backButtonPressed() override;
    void setPage(const std::string& PAGE, const std::optional<std::string>& DATA) override;
    void showLoader(bool VAL) override;
    bool showRating() override;
    void sendDebugTexts(const std::vector<std::string>& TEXTS) override;
    void vibrate() override;
    void trackEvent(const std::string& CATEGORY, const std::string& ACTION,
                    const std::optional<std::string>& LABEL = std::nullopt, int VALUE = -1) override;
    void appActivated() override;
    void appDeactivated() override;
    void notifyNoInternet() override;
    using SLLib::engineVolume;
    void engineVolume(double VOLUME) override;
    bool engineRunning() const override;
    void enginePitch(double PITCH) override;
    void engineStart(const std::string& SOUND) override;
    void engineStop(bool FADE_OUT) override;
    void destroy() override;

private:
    void onPause();
    void onResume();
    void onLostActivity();
    void onFacebookLogin();
    void onFacebookLogout();

    std::unique_ptr<SkidLoopLib> _bridge;
    // The fade's completion does nothing once the facade is gone.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
