#pragma once
// The game model: the settings the start-up fills from the platform configuration, the records of every pack,
// track, car and road loaded from the game database, the player's progression kept in the user database, and
// the service facades. One instance, made by the engine; every page reaches it as Engine::instance->model.
#include "utils/Signal.h"
#include "utils/TextForm.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CarData;
class DataService;
class FBLib;
class GameLib;
class PackData;
class RoadData;
class SLLib;
class TrackData;
namespace platform {
struct SQLResult;
}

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

    Model();
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Makes the facades and the data service, then loads the game data (asynchronously). ON_INITED, when
    // given, is added once to signalInited.
    void init(std::function<void()> ON_INITED = nullptr);

    // The native services (an SLLibrary at run time), the games service, the two databases, the social
    // network.
    std::shared_ptr<SLLib> slLibrary;
    std::shared_ptr<GameLib> gameCenter;
    std::shared_ptr<DataService> data;
    std::shared_ptr<FBLib> facebook;
    // The track of the race page opened last; set by the race page.
    TrackData* lastTrackPlayed = nullptr;
    // Once, when the model is ready.
    Signal<> signalInited;
    bool inited() const { return _inited; }
    // Every pack in display order (ascending SORT). Filled by the loading; read by everyone else.
    std::vector<std::shared_ptr<PackData>> packs;

    // Look-ups on the records in memory; an id that no record has answers null (-1 for getPackOrder).
    PackData* getPack(int ID) const;
    PackData* getPackNext(int ID) const;
    PackData* getPackPrevious(int ID) const;
    int getPackOrder(int PACK_ID) const;
    TrackData* getTrack(int ID) const;
    // The next track in display order over all packs; the first track after the last one or for an unknown
    // id.
    TrackData* getTrackNext(int ID) const;
    CarData* getCar(int ID) const;
    RoadData* getRoad(int ID) const;
    int getTrophiesCount() const;
    // With a pack: its trophies per completed track. Without: the same over the open packs, at least 1.
    double getTrophiesAverage(const PackData* PACK = nullptr) const;
    // Loads the track's race layout into its data, then calls back (also after a failure).
    void getTrackData(int TRACK_ID, std::function<void()> CALLBACK = nullptr);
    // Tuner aid: the first track after TRACK_ID without driving data for TROPHIES.
    TrackData* getTrackNextSimulation(int TRACK_ID, int TROPHIES) const;

    // Hooks handed on to the native services.
    void appActivated();
    void appDeactivated();
    template <typename... Values> void sendDebug(const Values&... VALUES) {
        sendDebugTexts(std::vector<std::string>{toText(VALUES)...});
    }
    void sendDebugTexts(const std::vector<std::string>& TEXTS);

    // Progression: every operation with a callback calls it once, also after a failure (not when there is no
    // database connection at all).
    // Every pack's trophy counts and lock.
    void updatePacksData(std::function<void()> CALLBACK = nullptr);
    // The records, locks and first-start flags of a pack's tracks; -1 for every track.
    void updateTracksData(int PACK_ID, std::function<void()> CALLBACK = nullptr);
    // Stores that the track has been raced.
    void setFirstRace(TrackData* TRACK, std::function<void()> CALLBACK = nullptr);
    // Stores a finish by the record rules and reports its scores. LAPTIMES: cumulative milliseconds, one per
    // lap; TROPHIES 0..3 (4 counts as 3); GHOST_DATA: the frames of throttle changes.
    void addRecord(TrackData* TRACK, const std::vector<int>& LAPTIMES, int TROPHIES,
                   const std::vector<int>& GHOST_DATA, std::function<void()> CALLBACK = nullptr);
    // Offers the rating prompt; the native side decides whether it shows.
    bool gameWon();

private:
    void onDataReady();
    bool build(const std::vector<std::shared_ptr<const platform::SQLResult>>& RESULTS);
    void onTracksLocked();
    void onFacebookLogin(bool SUCCESS);
    bool hasData(const char* WHAT) const;

    bool _inited = false;
    std::vector<std::shared_ptr<TrackData>> _tracks;
    std::vector<std::shared_ptr<CarData>> _cars;
    std::vector<std::shared_ptr<RoadData>> _roads;
    // Completions that arrive after the model is gone do nothing.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
