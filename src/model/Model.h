#pragma once
// The game model. For now its settings: process-wide values that the start-up fills once from the embedded
// platform configuration, before the engine and the model exist, plus a few switches the game sets itself.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class FBLib;
class PackData;
class SLLib;
class TrackData;

class Model {
public:
    // From the configuration (debug/traces@enabled): the log and the developer shortcuts follow it.
    static bool DEBUG;
    // From the configuration (debug/notifications@enabled); held, read by nothing.
    static bool DEBUG_NOTIFICATIONS;
    // Set by the engine when it starts the first-run race; stays true.
    static bool FIRST_SESSION;
    // Nothing sets it; the engine's frame-rate overlay follows it.
    static bool FPS_DISPLAY;
    // Nothing changes it; the native services' vibration asks it.
    static bool VIBRATE;
    // google_game_service@enabled.
    static bool ENABLE_GAME_SERVICE;
    // facebook@enabled, @id, @urlSchemeSuffix and the texts of facebook/feed.
    static bool FB_ENABLED;
    static std::string FB_ID;
    static std::string FB_URL_SCHEME_SUFFIX;
    static std::string FB_FEED_NAME;
    static std::string FB_FEED_CAPTION;
    static std::string FB_FEED_MESSAGE; // held, read by nothing
    static std::string FB_FEED_DESCRIPTION;
    static std::string FB_FEED_LINK_URL;
    static std::string FB_FEED_IMAGE_URL;
    // gplus@enabled and the texts of gplus/share: held as configured, read by nothing.
    static bool GPLUS_ENABLED;
    static std::string GPLUS_SHARE_TEXT;
    static std::string GPLUS_SHARE_LINK_URL;
    // The analytics element's text, for the native library's start.
    static std::string ANALYTICS;
    // storeUrl; held, read by nothing.
    static std::string URL_STORE;
    // Leaderboard number (as in the game database) -> the games service's leaderboard id.
    static std::map<std::string, std::string> GAME_CENTER;
    // Upper-case achievement name -> the games service's achievement id.
    static std::map<std::string, std::string> ACHIEVEMENTS;

    // Test hook: every setting back to its default.
    static void resetSettings();

    // The native services (an SLLibrary at run time) and the social network; the model's start makes them.
    std::shared_ptr<SLLib> slLibrary;
    std::shared_ptr<FBLib> facebook;

    // STAND-IN (ModelStandIn.cpp) until the model's loading lands: the pack records in load order, the pack
    // with an id (null when none), and storing that a track has been raced.
    std::vector<std::shared_ptr<PackData>> packs;
    PackData* getPack(int ID) const;
    void setFirstRace(TrackData* TRACK, std::function<void()> CALLBACK = {});
};
