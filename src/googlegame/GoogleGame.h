#pragma once
// The one door to the games-service context ("googlegame") of the game's own native extension: each
// operation calls one native function with its arguments in a fixed order, and the context's status reports
// come back as GoogleGameEvent to listeners by event type.
#include "googlegame/GoogleGameEvent.h"
#include "platform/native/ExtensionContext.h"
#include "utils/Signal.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class GoogleGame {
public:
    static inline const std::string EXTENSION_ID = "com.kolva.skidlooplib";
    static inline const std::string CONTEXT_TYPE = "googlegame";
    // Developer switch: every call and every status report goes to the console.
    static bool DEBUG;
    // The first bridge made; a second one stays unsupported. Only its own destructor clears it.
    static GoogleGame* instance;

    using Listener = Signal<GoogleGameEvent>::Listener;

    GoogleGame();
    ~GoogleGame();
    GoogleGame(const GoogleGame&) = delete;
    GoogleGame& operator=(const GoogleGame&) = delete;

    void addEventListener(const std::string& TYPE, Listener LISTENER);
    void removeEventListener(const std::string& TYPE, Listener LISTENER);
    bool hasEventListener(const std::string& TYPE) const;

    bool isSupported() const { return _supported; }
    void init();
    // No answer counts as false.
    bool isSignedIn();
    // Nothing goes out without an id.
    void setAchievement(const std::optional<std::string>& ID, int VAL = -1);
    void showAchievements();
    void signIn();
    void addScore(const std::string& LEADERBOARD, double TIME);
    void showLeaderboard();
    // Nothing goes out without an id.
    void getLeaderboardRank(const std::optional<std::string>& LEADERBOARD);

private:
    platform::native::NativeValue call(const std::string& FUNCTION,
                                       const platform::native::NativeList& ARGUMENTS = {});
    void onStatus(const platform::native::StatusEvent& EVENT);
    void dispatchEvent(const GoogleGameEvent& EVENT);

    // Shared by every bridge; the first one opens it and closes it when it goes.
    static std::shared_ptr<platform::native::ExtensionContext> _context;

    bool _supported = false;
    std::map<std::string, Signal<GoogleGameEvent>> _listeners;
};
