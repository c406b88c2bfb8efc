/*
 * Forwards the game's requests to the native extension through _bridge and brings the extension's
 * events back: pause and resume become signals, login and logout go to FBLib, and a lost activity
 * ends the application. destroy() releases the bridge, which is why each forwarding method checks
 * it first. The engine sound has state of its own here: _engineVolume is the value the tweens read
 * and write, so a fade starts from the last volume set. Starting and stopping the engine therefore
 * work on the same tween target, this object.
 */
#include "model/dataservice/skidlooplib/SLLibrary.h"

#include "Engine.h"
#include "debug.h"
#include "model/Model.h"
#include "model/dataservice/FBLib.h"
#include "platform/Platform.h"
#include "platform/sql/SQLConnection.h"
#include "sound/SoundManager.h"

#include <chrono>

int SLLibrary::EXIT_WRITES_WAIT_MS = 1500;

namespace {

// The sound mode: 0 silent, 1 effects, 2 music too; 2, the manager's own start value, before it exists.
int soundMode() {
    if (Engine::instance && Engine::instance->sounds) return Engine::instance->sounds->mute();
    return 2;
}

// Looked up on each call rather than kept, since the engine or its model may not exist yet;
// callers have to expect null.
FBLib* facebook() {
    return Engine::instance && Engine::instance->model ? Engine::instance->model->facebook.get() : nullptr;
}

} // namespace

SLLibrary::SLLibrary() : _bridge(std::make_unique<SkidLoopLib>()) {
    // These listeners hold a raw pointer to this object. They are not removed one by one: the
    // bridge is owned here alone and goes in destroy().
    _bridge->addEventListener(SkidLoopLibEvent::PAUSE, {this, &SLLibrary::onPause});
    _bridge->addEventListener(SkidLoopLibEvent::RESUME, {this, &SLLibrary::onResume});
    _bridge->addEventListener(SkidLoopLibEvent::LOST_ACTIVITY, {this, &SLLibrary::onLostActivity});
    _bridge->addEventListener(SkidLoopLibEvent::FB_LOGIN, {this, &SLLibrary::onFacebookLogin});
    _bridge->addEventListener(SkidLoopLibEvent::FB_LOGOUT, {this, &SLLibrary::onFacebookLogout});
}

SLLibrary::~SLLibrary() {
    destroy();
}

void SLLibrary::destroy() {
    // Tweens first: their closures call back into this object and use the bridge. This runs even
    // when the bridge is already gone, so a repeated call is harmless.
    if (platform::Platform* p = platform::Platform::instance()) p->tweens().killTweensOf(this);
    if (!_bridge) return;
    _bridge->destroy();
    _bridge.reset();
}

void SLLibrary::debugDialog(const std::optional<std::string>& TEXT) {
    if (!TEXT || !_bridge) return;
    _bridge->showAlert("Debug output", *TEXT, "OK", std::nullopt);
}

void SLLibrary::showSettings() {
    if (!_bridge) return;
    FBLib* social = facebook();
    // Without an FBLib the player counts as logged out.
    _bridge->showSettings(social && social->isLoggedIn());
}

void SLLibrary::init(bool FLAG, const std::optional<std::string>& RESERVED,
                     const std::optional<std::string>& ANALYTICS) {
    if (_bridge) _bridge->init(FLAG, RESERVED, ANALYTICS);
}

bool SLLibrary::backButtonPressed() {
    return _bridge && _bridge->backButtonPressed();
}

void SLLibrary::setPage(const std::string& PAGE, const std::optional<std::string>& DATA) {
    if (_bridge) _bridge->setPage(PAGE, DATA);
}

void SLLibrary::showLoader(bool VAL) {
    if (_bridge) _bridge->showLoader(VAL);
}

bool SLLibrary::showRating() {
    return _bridge && _bridge->showRating();
}

void SLLibrary::sendDebugTexts(const std::vector<std::string>& TEXTS) {
    if (!_bridge) return;
    std::string joined;
    // The separator goes before each text but the first: "a" and "b" give "a, b", and an empty
    // list sends an empty text.
    for (std::size_t i = 0; i < TEXTS.size(); ++i)
        joined += (i ? ", " : "") + TEXTS[i];
    _bridge->debug(joined);
}

void SLLibrary::vibrate() {
    // Silent mode switches vibration off as well, whatever Model::VIBRATE says.
    if (_bridge && Model::VIBRATE && soundMode() != 0) _bridge->vibrate();
}

void SLLibrary::trackEvent(const std::string& CATEGORY, const std::string& ACTION,
                           const std::optional<std::string>& LABEL, int VALUE) {
    // Logged before the bridge is checked, so the event shows in the log even when nothing is
    // there to send it.
    debug("<TRACK_EVENT>", CATEGORY, ACTION, LABEL, VALUE);
    if (_bridge) _bridge->trackEvent(CATEGORY, ACTION, LABEL, VALUE);
}

void SLLibrary::appActivated() {
    if (_bridge) _bridge->appActivated();
}

void SLLibrary::appDeactivated() {
    if (_bridge) _bridge->appDeactivated();
}

void SLLibrary::notifyNoInternet() {
    if (_bridge)
        _bridge->showAlert("The internet connection\nseems to be offline", "Cannot connect to Internet", "OK",
                           std::nullopt);
}

void SLLibrary::engineVolume(double VOLUME) {
    // Stored even without a bridge, because the tweens take their starting value from this field.
    _engineVolume = VOLUME;
    if (_bridge) _bridge->engineVolume(VOLUME);
}

bool SLLibrary::engineRunning() const {
    return _bridge && _bridge->engineRunning();
}

void SLLibrary::enginePitch(double PITCH) {
    if (_bridge) _bridge->enginePitch(PITCH);
}

void SLLibrary::engineStart(const std::string& SOUND) {
    // The sound mode is checked only at the start; an engine already running is not stopped here
    // when the mode changes to 0.
    if (soundMode() == 0) return;
    // A zero-length tween that overwrites: it ends a fade under way, whose stop then never goes out.
    if (platform::Platform* p = platform::Platform::instance())
        p->tweens().to(this, 0,
                       {{{[this] { return _engineVolume; }, [this](double V) { engineVolume(V); }}, 1}});
    else
        engineVolume(1);
    // The volume is dealt with before the sound starts: a finished fade leaves it at 0, and the
    // new sound would otherwise begin from there.
    if (_bridge) _bridge->engineStart(SOUND);
}

void SLLibrary::engineStop(bool FADE_OUT) {
    platform::Platform* p = platform::Platform::instance();
    // A fade needs the platform's tweens, so without a platform even a fading stop is carried out
    // at once.
    if (!FADE_OUT || !p) {
        if (_bridge) _bridge->engineStop();
        return;
    }
    // Beside any other tween: a stop at once during the fade leaves the fade (and its second stop) running.
    p->tweens().to(this, 0.5,
                   {{{[this] { return _engineVolume; }, [this](double V) { engineVolume(V); }}, 0}},
                   {.overwrite = false,
                    .onComplete =
                        [this] {
                            if (_bridge) _bridge->engineStop();
                        },
                    .alive = _alive});
}

void SLLibrary::onPause() {
    signalPause.dispatch();
}

void SLLibrary::onResume() {
    signalResume.dispatch();
}

void SLLibrary::onLostActivity() {
    // The extension ends the application at once. Records written just before would be lost with it, so the
    // writes already handed to the database get a short while to finish first.
    if (!platform::SQLConnection::finishAll(std::chrono::milliseconds(EXIT_WRITES_WAIT_MS)))
        debug("SLLibrary: database writes still running at exit");
    if (platform::Platform* p = platform::Platform::instance()) p->runtime().terminate();
}

void SLLibrary::onFacebookLogin() {
    // No callback is handed over: the result reaches whoever listens to FBLib's
    // signalFacebookLogin.
    if (FBLib* social = facebook()) social->facebookLogin();
}

void SLLibrary::onFacebookLogout() {
    if (FBLib* social = facebook()) social->facebookLogout();
}
