#pragma once
// The one door to the default context of the game's own native extension: each operation calls one native
// function with its arguments in a fixed order and form (the wire protocol both sides keep), and the
// context's status reports come back as SkidLoopLibEvent to listeners by event type.
#include "platform/native/ExtensionContext.h"
#include "skidlooplib/SkidLoopLibEvent.h"
#include "utils/Signal.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class SkidLoopLib {
public:
    static inline const std::string EXTENSION_ID = "com.kolva.skidlooplib";
    // The first bridge made; the second one stays unsupported. Only its own destructor clears it.
    static SkidLoopLib* instance;
    // Developer switch: the code of every status report goes to the console.
    static bool DEBUG;

    using Listener = Signal<SkidLoopLibEvent>::Listener;

    SkidLoopLib();
    ~SkidLoopLib();
    SkidLoopLib(const SkidLoopLib&) = delete;
    SkidLoopLib& operator=(const SkidLoopLib&) = delete;

    void addEventListener(const std::string& TYPE, Listener LISTENER);
    void removeEventListener(const std::string& TYPE, Listener LISTENER);
    bool hasEventListener(const std::string& TYPE) const;

    bool isSupported() const { return _supported; }
    // The context, or null; the second games-service bridge rides on it.
    const std::shared_ptr<platform::native::ExtensionContext>& extensionContext() const { return _context; }

    // A null or empty button label goes out as the empty text.
    void showAlert(const std::string& TITLE, const std::string& MESSAGE,
                   const std::optional<std::string>& BUTTON_POSITIVE = std::nullopt,
                   const std::optional<std::string>& BUTTON_NEUTRAL = std::nullopt);
    void showSettings(bool LOGGED_IN);
    void debug(const std::string& DATA);
    // Null texts go out as empty texts.
    void init(bool FLAG, const std::optional<std::string>& RESERVED,
              const std::optional<std::string>& ANALYTICS);
    // A null DATA goes out as null.
    void setPage(const std::string& PAGE, const std::optional<std::string>& DATA);
    void appActivated();
    void appDeactivated();
    // True when the native side consumed the key; no answer counts as false.
    bool backButtonPressed();
    bool showRating();
    void showLoader(bool VAL);
    void vibrate();
    bool engineRunning() const { return _engineRunning; }
    void engineStart(const std::string& SOUND);
    void engineStop();
    // As a whole percent, halves up.
    void engineVolume(double VOLUME);
    // Clamped to -1..1, then a whole percent, halves up.
    void enginePitch(double PITCH);
    // A null LABEL goes out as null.
    void trackEvent(const std::string& CATEGORY, const std::string& ACTION,
                    const std::optional<std::string>& LABEL, int VALUE = -1);

    // Stops listening and disposes of the context; from then on nothing goes out.
    void destroy();

private:
    platform::native::NativeValue call(const std::string& FUNCTION,
                                       const platform::native::NativeList& ARGUMENTS = {});
    void onStatus(const platform::native::StatusEvent& EVENT);
    void dispatchEvent(const SkidLoopLibEvent& EVENT);

    std::shared_ptr<platform::native::ExtensionContext> _context;
    bool _supported = false;
    bool _engineRunning = false;
    std::map<std::string, Signal<SkidLoopLibEvent>> _listeners;
};
