/*
 * Forwards the game's requests to a native extension and turns its status reports into events. The
 * constructor creates the context and subscribes onStatus() to it. Each operation then goes out
 * through call(), while onStatus() maps a report's code to an event that dispatchEvent() gives to
 * the listeners of that type. After construction _supported is true only while _context is set, so
 * on an unsupported or destroyed bridge requests do nothing and queries answer false.
 */
#include "skidlooplib/SkidLoopLib.h"

#include "debug.h"
#include "platform/Platform.h"
#include "platform/native/ExtensionHost.h"
#include "utils/Rounding.h"

#include <algorithm>
#include <cctype>

using platform::native::NativeList;
using platform::native::NativeValue;

SkidLoopLib* SkidLoopLib::instance = nullptr;
bool SkidLoopLib::DEBUG = false;

namespace {

// For arguments that must go out as text: null and empty become the same. setPage() and
// trackEvent() wrap the optional in a NativeValue instead, which keeps the two apart.
std::string textOrEmpty(const std::optional<std::string>& TEXT) {
    return TEXT ? *TEXT : std::string();
}

// The size test comes first because std::equal here reads as many characters of B as A has. The
// casts matter because std::tolower is undefined for negative char values other than EOF.
bool equalsIgnoringCase(const std::string& A, const std::string& B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// For example, 0.125 becomes 12.5 and goes out as 13.
double wholePercent(double VALUE) {
    return roundHalfUp(VALUE * 100);
}

} // namespace

SkidLoopLib::SkidLoopLib() {
    // A second bridge returns with no context and _supported false, so its requests do nothing and
    // the first one keeps the instance pointer.
    if (instance) {
        ::debug("SkidLoopLib already instantiated. Ignoring");
        return;
    }
    instance = this;
    platform::Platform* p = platform::Platform::instance();
    _supported = p && p->runtime().deviceInfo().cpuArchitecture != "x86";
    if (!_supported) return;
    platform::native::ExtensionHost* host = platform::native::currentExtensionHost();
    platform::native::ExtensionHost::Created created;
    if (host) created = host->createContext(EXTENSION_ID);
    _context = created.context;
    if (!_context) {
        _supported = false;
        if (!created.error.empty()) trace("SkidLoopLib Error: " + created.error);
        return;
    }
    _context->signalStatus.add(this, &SkidLoopLib::onStatus);
}

SkidLoopLib::~SkidLoopLib() {
    destroy();
    _listeners.clear();
    // Nothing may reach a bridge that is gone.
    if (instance == this) instance = nullptr;
}

void SkidLoopLib::destroy() {
    if (_context) {
        // extensionContext() shares ownership, so the context may outlive this bridge;
        // unsubscribing keeps its signal from calling a destroyed object. A second destroy() finds
        // _context null and skips this block.
        _context->signalStatus.remove(this, &SkidLoopLib::onStatus);
        _context->dispose();
        _context.reset();
    }
    _supported = false;
}

void SkidLoopLib::addEventListener(const std::string& TYPE, Listener LISTENER) {
    _listeners[TYPE].add(std::move(LISTENER));
}

void SkidLoopLib::removeEventListener(const std::string& TYPE, Listener LISTENER) {
    auto it = _listeners.find(TYPE);
    if (it != _listeners.end()) it->second.remove(std::move(LISTENER));
}

bool SkidLoopLib::hasEventListener(const std::string& TYPE) const {
    auto it = _listeners.find(TYPE);
    return it != _listeners.end() && it->second.numListeners() > 0;
}

// An event whose type has no listeners is dropped. A listener may subscribe to a new type
// meanwhile, since inserting into a std::map doesn't move the signal being dispatched.
void SkidLoopLib::dispatchEvent(const SkidLoopLibEvent& EVENT) {
    auto it = _listeners.find(EVENT.type);
    if (it != _listeners.end()) it->second.dispatch(EVENT);
}

// The empty value returned on failure turns into false in backButtonPressed() and showRating()
// through asBool(false).
NativeValue SkidLoopLib::call(const std::string& FUNCTION, const NativeList& ARGUMENTS) {
    if (!_context) return {};
    try {
        return _context->call(FUNCTION, ARGUMENTS);
    } catch (...) {
        // A host must not throw; should one do so, the call simply gave no answer.
        return {};
    }
}

void SkidLoopLib::showAlert(const std::string& TITLE, const std::string& MESSAGE,
                            const std::optional<std::string>& BUTTON_POSITIVE,
                            const std::optional<std::string>& BUTTON_NEUTRAL) {
    if (!_supported) return;
    call("SL_showAlert", {TITLE, MESSAGE, textOrEmpty(BUTTON_POSITIVE), textOrEmpty(BUTTON_NEUTRAL)});
}

void SkidLoopLib::showSettings(bool LOGGED_IN) {
    if (!_supported) return;
    call("SL_showSettings", {LOGGED_IN});
}

// Hides the global debug() inside the class, which is why the constructor has to write ::debug.
void SkidLoopLib::debug(const std::string& DATA) {
    if (!_supported) return;
    call("SL_debug", {DATA});
}

void SkidLoopLib::init(bool FLAG, const std::optional<std::string>& RESERVED,
                       const std::optional<std::string>& ANALYTICS) {
    if (!_supported) return;
    call("SL_init", {FLAG, textOrEmpty(RESERVED), textOrEmpty(ANALYTICS)});
}

void SkidLoopLib::setPage(const std::string& PAGE, const std::optional<std::string>& DATA) {
    if (!_supported) return;
    call("SL_setPage", {PAGE, NativeValue(DATA)});
}

void SkidLoopLib::appActivated() {
    if (!_supported) return;
    call("SL_activated");
}

void SkidLoopLib::appDeactivated() {
    if (!_supported) return;
    call("SL_deactivated");
}

bool SkidLoopLib::backButtonPressed() {
    if (!_supported) return false;
    return call("SL_backButtonPressed").asBool(false);
}

bool SkidLoopLib::showRating() {
    if (!_supported) return false;
    return call("SL_showRating").asBool(false);
}

void SkidLoopLib::showLoader(bool VAL) {
    if (!_supported) return;
    call("SL_showLoader", {VAL});
}

void SkidLoopLib::vibrate() {
    if (!_supported) return;
    call("SL_vibrate");
}

void SkidLoopLib::engineStart(const std::string& SOUND) {
    if (!_supported) return;
    // Records the request, not the outcome: the flag is set before the call and whatever the
    // native side answers.
    _engineRunning = true;
    call("SL_enginePlay", {SOUND});
}

void SkidLoopLib::engineStop() {
    if (!_supported) return;
    _engineRunning = false;
    call("SL_engineStop");
}

void SkidLoopLib::engineVolume(double VOLUME) {
    if (!_supported) return;
    call("SL_engineVolume", {wholePercent(VOLUME)});
}

void SkidLoopLib::enginePitch(double PITCH) {
    if (!_supported) return;
    // Clamping comes before scaling: 1.5 goes out as 100, whereas engineVolume() would send 150.
    call("SL_enginePitch", {wholePercent(std::clamp(PITCH, -1.0, 1.0))});
}

void SkidLoopLib::trackEvent(const std::string& CATEGORY, const std::string& ACTION,
                             const std::optional<std::string>& LABEL, int VALUE) {
    if (!_supported) return;
    call("SL_trackEvent", {CATEGORY, ACTION, NativeValue(LABEL), VALUE});
}

void SkidLoopLib::onStatus(const platform::native::StatusEvent& EVENT) {
    if (DEBUG) trace("SkidLoopLib.onStatus: " + EVENT.code);
    const std::string& code = EVENT.code;
    if (code == "trace") {
        trace(EVENT.level);
    } else if (code == "pauseApp") {
        // Only "true", in any letter case, means pause; every other level, the empty text
        // included, means resume.
        dispatchEvent(SkidLoopLibEvent(equalsIgnoringCase(EVENT.level, "true") ? SkidLoopLibEvent::PAUSE
                                                                               : SkidLoopLibEvent::RESUME));
    } else if (code == "lostActivity") {
        dispatchEvent(SkidLoopLibEvent(SkidLoopLibEvent::LOST_ACTIVITY));
    } else if (code == "fbLogin") {
        dispatchEvent(SkidLoopLibEvent(SkidLoopLibEvent::FB_LOGIN, EVENT.level));
    } else if (code == "fbLogout") {
        dispatchEvent(SkidLoopLibEvent(SkidLoopLibEvent::FB_LOGOUT, EVENT.level));
    } else if (code == "alertClick") {
        dispatchEvent(SkidLoopLibEvent(SkidLoopLibEvent::ALERT, EVENT.level));
    }
}
