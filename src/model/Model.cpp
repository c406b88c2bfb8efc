/*
 * Builds the game's packs, roads, cars and tracks from the game database (sl tables), combines
 * them with the player's progress (main tables) to decide what is locked, and writes new records
 * back. Starting up is a chain of callbacks: init creates the services, onDataReady loads the
 * tables and build links the objects, then the pack pass, the track pass and the car tuning file
 * follow before signalInited fires. The same two passes run again after a record is saved. Model's
 * own lists own the objects, which refer to each other by plain pointers, and callbacks that use
 * the model first test the _alive token.
 */
#include "model/Model.h"

#include "Engine.h"
#include "debug.h"
#include "logic/GameData.h"
#include "model/CarData.h"
#include "model/PackData.h"
#include "model/RoadData.h"
#include "model/TrackData.h"
#include "model/dataservice/DataService.h"
#include "model/dataservice/FBLib.h"
#include "model/dataservice/gamecenter/GoogleGameLib.h"
#include "model/dataservice/skidlooplib/SLLibrary.h"
#include "platform/Platform.h"
#include "utils/TextSplit.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>

bool Model::DEBUG = false;
bool Model::DEBUG_NOTIFICATIONS = false;
bool Model::FIRST_SESSION = false;
bool Model::FPS_DISPLAY = false;
bool Model::VIBRATE = true;
bool Model::ENABLE_GAME_SERVICE = true;
bool Model::FB_ENABLED = true;
std::string Model::FB_ID;
std::string Model::FB_URL_SCHEME_SUFFIX;
std::string Model::FB_FEED_NAME;
std::string Model::FB_FEED_CAPTION;
std::string Model::FB_FEED_MESSAGE;
std::string Model::FB_FEED_DESCRIPTION;
std::string Model::FB_FEED_LINK_URL;
std::string Model::FB_FEED_IMAGE_URL;
bool Model::GPLUS_ENABLED = true;
std::string Model::GPLUS_SHARE_TEXT;
std::string Model::GPLUS_SHARE_LINK_URL;
std::string Model::ANALYTICS;
std::string Model::URL_STORE;
std::map<std::string, std::string> Model::GAME_CENTER;
std::map<std::string, std::string> Model::ACHIEVEMENTS;

// Puts back the same values the definitions above start with, so a changed default must be changed
// in both places. The settings are static and would otherwise outlive a model.
void Model::resetSettings() {
    DEBUG = false;
    DEBUG_NOTIFICATIONS = false;
    FIRST_SESSION = false;
    FPS_DISPLAY = false;
    VIBRATE = true;
    ENABLE_GAME_SERVICE = true;
    FB_ENABLED = true;
    FB_ID.clear();
    FB_URL_SCHEME_SUFFIX.clear();
    FB_FEED_NAME.clear();
    FB_FEED_CAPTION.clear();
    FB_FEED_MESSAGE.clear();
    FB_FEED_DESCRIPTION.clear();
    FB_FEED_LINK_URL.clear();
    FB_FEED_IMAGE_URL.clear();
    GPLUS_ENABLED = true;
    GPLUS_SHARE_TEXT.clear();
    GPLUS_SHARE_LINK_URL.clear();
    ANALYTICS.clear();
    URL_STORE.clear();
    GAME_CENTER.clear();
    ACHIEVEMENTS.clear();
}

namespace {
using platform::SQLRow;
using platform::SQLValue;

// The loading batch, one statement per table; its results are built in another order (below).
const char* const LOAD_TABLES[] = {"cars", "packs", "tracks", "ghosts", "roads"};
// The order must match LOAD_TABLES and the enum below, because build finds each result by its
// position. The row order matters too: packs by SORT and tracks by pack SORT, then id, become the
// order in which the next and previous lookups walk. The LEFT JOIN keeps a track whose pack is
// missing, so that build can log it.
const char* const LOAD_STATEMENTS[] = {
    "SELECT * FROM sl.cars ORDER BY ID",
    "SELECT * FROM sl.packs ORDER BY SORT",
    "SELECT T.ID, T.NAME, T.GAMECENTER, T.TYPE, T.LAPS, T.PACK_ID, T.ATLAS_PACK_ID, T.SELECTOR_TEX, "
    "T.CAR_ID, "
    "T.ROAD_ID, T.URL_BACK, T.SOUND FROM sl.tracks T LEFT JOIN sl.packs P on T.PACK_ID=P.ID ORDER BY "
    "P.SORT,T.ID",
    "SELECT * FROM sl.ghosts ORDER BY TRACK_ID",
    "SELECT * FROM sl.roads ORDER BY ID",
};
enum { CARS, PACKS, TRACKS, GHOSTS, ROADS };

// One row per pack: the trophies won, three possible for each track (10 tracks give 30), and the
// number of tracks with at least one trophy. The LEFT JOINs keep packs without tracks or records,
// for which the sum is 0. DISTINCT stops repeated identical social rows from multiplying the sums.
const char* const PACK_PASS =
    "SELECT S.UNLOCKED, P.ID, IFNULL(SUM(R.TROPHIES),0) TROPHIES, COUNT(T.ID)*3 TROPHIES_MAX, "
    "COUNT(RR.TRACK_ID) "
    "TRACKS_COMPLETED FROM sl.packs P LEFT JOIN sl.tracks T ON T.PACK_ID=P.ID LEFT JOIN main.records R ON "
    "R.TRACK_ID=T.ID LEFT JOIN (SELECT DISTINCT * FROM main.social) S ON S.PACK_ID=P.ID LEFT JOIN (SELECT "
    "RI.TRACK_ID, RI.TROPHIES FROM main.records RI WHERE RI.TROPHIES>0 ) RR ON RR.TRACK_ID=T.ID GROUP BY "
    "P.ID";
// Ends in an open WHERE, which updateTracksData completes. A track without a record or a raced row
// still gets its row, with NULL in those columns.
const char* const TRACK_PASS =
    "SELECT T.ID, R.LAPTIMES, R.TROPHIES, RR.RACED, R.GHOST FROM sl.tracks T LEFT JOIN main.records R ON "
    "R.TRACK_ID=T.ID LEFT JOIN main.raced RR ON RR.TRACK_ID=T.ID WHERE ";

// A column missing from the row reads like NULL. The result refers into ROW or to the static empty
// value, so it must not be kept longer than the row.
const SQLValue& field(const SQLRow& ROW, const std::string& NAME) {
    static const SQLValue none;
    auto it = ROW.find(NAME);
    return it == ROW.end() ? none : it->second;
}
std::optional<std::string> optionalText(const SQLRow& ROW, const std::string& NAME) {
    const SQLValue& v = field(ROW, NAME);
    if (v.isNull()) return std::nullopt;
    return v.asText();
}
std::string text(const SQLRow& ROW, const std::string& NAME) {
    return field(ROW, NAME).asText();
}
// Treats an empty text as no value, where optionalText keeps it as a value of its own.
std::optional<std::string> nonEmpty(const SQLRow& ROW, const std::string& NAME) {
    std::string t = text(ROW, NAME);
    if (t.empty()) return std::nullopt;
    return t;
}
int integer(const SQLRow& ROW, const std::string& NAME) {
    return static_cast<int>(field(ROW, NAME).asInt());
}
bool isNull(const SQLRow& ROW, const std::string& NAME) {
    return field(ROW, NAME).isNull();
}

// "a,b,c" as whole numbers (an item without digits reads as 0); "" is the empty list.
std::vector<int> numbers(const std::string& TEXT) {
    std::vector<int> out;
    if (TEXT.empty()) return out;
    for (const std::string& item : splitText(TEXT, ','))
        out.push_back(static_cast<int>(std::strtol(item.c_str(), nullptr, 10)));
    return out;
}
// The reverse of numbers(): 100 and 160 become "100,160", and an empty list becomes "".
std::string joined(const std::vector<int>& VALUES) {
    std::string out;
    for (size_t i = 0; i < VALUES.size(); ++i)
        out += (i ? "," : "") + std::to_string(VALUES[i]);
    return out;
}

// The games service's leaderboard for a leaderboard number of the game data; none without an entry.
std::optional<std::string> leaderboard(const std::optional<std::string>& NUMBER) {
    if (!NUMBER) return std::nullopt;
    auto it = Model::GAME_CENTER.find(*NUMBER);
    if (it == Model::GAME_CENTER.end()) return std::nullopt;
    return it->second;
}

// Gives the first match, or null. The decltype only names the pointer type for the null result and
// does not evaluate front(), so an empty list is fine.
template <typename List> auto* findId(const List& LIST, int ID) {
    for (const auto& item : LIST)
        if (item->id == ID) return item.get();
    return static_cast<decltype(LIST.front().get())>(nullptr);
}
} // namespace

Model::Model() = default;
Model::~Model() = default;

// Returns before the model is usable; ON_INITED runs once, when the whole loading chain has
// succeeded. If build fails, it is not called.
void Model::init(std::function<void()> ON_INITED) {
    debug("Model.init");
    if (ON_INITED) signalInited.addOnce(std::move(ON_INITED));

    slLibrary = std::make_shared<SLLibrary>();
    // The engine is looked up when the signal fires, not now, so the listener copes with there
    // being none.
    slLibrary->signalPause.add([] {
        if (Engine::instance) Engine::instance->pause();
    });
    slLibrary->signalResume.add([] {
        if (Engine::instance) Engine::instance->resume();
    });

    gameCenter = std::make_shared<GoogleGameLib>();

    // Captured by the callbacks beside this: once the token has expired the model is gone, and
    // they return without touching a member.
    std::weak_ptr<int> alive = _alive;
    // This callback must come after the constructor has returned: onDataReady uses data, which is
    // not assigned until then.
    data = std::make_shared<DataService>([this, alive] {
        if (!alive.expired()) onDataReady();
    });
    // The native library starts as soon as the user database is usable, before any game data is loaded.
    data->signalSQLInited.add([this, alive] {
        if (!alive.expired() && slLibrary) slLibrary->init(true, std::string(), ANALYTICS);
    });

    facebook = std::make_shared<FBLib>();
    facebook->signalFacebookLogin.add([this, alive](bool SUCCESS) {
        if (!alive.expired()) onFacebookLogin(SUCCESS);
    });
}

// Queues the five loading statements as one batch, so build sees all results together and in the
// order they were added.
void Model::onDataReady() {
    auto batch = std::make_shared<SQLQueryQueue>();
    for (const char* statement : LOAD_STATEMENTS)
        batch->addQuery(std::make_shared<SQLQuery>(statement));
    std::weak_ptr<int> alive = _alive;
    data->sqlQuery(batch, [this, alive](const SQLResultList& RESULTS) {
        if (alive.expired()) return;
        if (!build(RESULTS)) {
            // Waiting could only leave the player on the splash for ever.
            Engine::cannotStart("the game database " + data->gameDatabaseFile().string() +
                                " holds nothing to race: reinstall the game");
            return;
        }
        // Both passes need the objects made by build. They are nested because each query answers
        // later, and -1 asks for the tracks of all packs.
        updatePacksData([this, alive] {
            if (alive.expired()) return;
            updateTracksData(-1, [this, alive] {
                if (!alive.expired()) onTracksLocked();
            });
        });
    });
}

// The last step of loading. _inited is tested when the file has been loaded, so running the chain
// a second time does not dispatch signalInited again.
void Model::onTracksLocked() {
    std::weak_ptr<int> alive = _alive;
    GameData::loadData("carData.csv", [this, alive] {
        if (alive.expired() || _inited) return;
        _inited = true;
        signalInited.dispatch();
    });
}

// Makes the objects from the batch results and links them. False means the model cannot be used; a
// single row with a broken reference is logged and skipped instead.
bool Model::build(const SQLResultList& RESULTS) {
    // All tables are checked before anything is cleared, so a failed or empty read leaves the
    // objects of an earlier build in place.
    for (size_t i = 0; i < std::size(LOAD_TABLES); ++i) {
        if (i >= RESULTS.size() || !RESULTS[i]) {
            debug(std::string("Model: reading the game data table ") + LOAD_TABLES[i] +
                  " failed; the model stays not ready");
            return false;
        }
        if (RESULTS[i]->data.empty()) {
            debug(std::string("Model: the game data table ") + LOAD_TABLES[i] +
                  " has no rows; the model stays not ready");
            return false;
        }
    }
    // Pointers handed out before this, and those the objects held to each other, are invalid from
    // here on unless someone else shares ownership.
    packs.clear();
    _roads.clear();
    _cars.clear();
    _tracks.clear();

    // Packs first: roads and cars find their files through their pack, tracks need all three.
    for (const SQLRow& row : RESULTS[PACKS]->data) {
        auto pack =
            std::make_shared<PackData>(integer(row, "ID"), text(row, "NAME"), nonEmpty(row, "PREMIUM"),
                                       leaderboard(nonEmpty(row, "GAMECENTER")), text(row, "PACK_ROOT"),
                                       text(row, "PACK_URL"), text(row, "URL_IMAGE"), text(row, "URL_XML"),
                                       optionalText(row, "SELECTOR_TEX"), integer(row, "LOCKED") != 0);
        // The column is both flag and threshold: 0 is no bonus pack, while 40 is one that opens at
        // 40 trophies in total.
        if (const int bonus = integer(row, "BONUS"); bonus != 0) {
            pack->bonus = true;
            pack->bonusTrophiesRequired = bonus;
        }
        // These locks are a starting state; updatePacksData decides them again from the player's
        // progress.
        if (integer(row, "COMING_SOON") != 0) pack->comingSoon = pack->locked = true;
        if (integer(row, "SOCIAL") != 0) pack->social = pack->locked = true;
        packs.push_back(std::move(pack));
    }

    for (const SQLRow& row : RESULTS[ROADS]->data) {
        const int id = integer(row, "ID"), packRef = integer(row, "PACK_REF");
        if (!getPack(packRef)) {
            debug("Model: road " + std::to_string(id) + " names no pack " + std::to_string(packRef) +
                  "; skipped");
            continue;
        }
        _roads.push_back(
            std::make_shared<RoadData>(id, packRef, text(row, "URL_IMAGE"), text(row, "URL_XML")));
    }

    for (const SQLRow& row : RESULTS[CARS]->data) {
        const int id = integer(row, "ID"), packRef = integer(row, "PACK_REF");
        if (!getPack(packRef)) {
            debug("Model: car " + std::to_string(id) + " names no pack " + std::to_string(packRef) +
                  "; skipped");
            continue;
        }
        _cars.push_back(std::make_shared<CarData>(
            id, text(row, "NAME"), field(row, "SCALE").asNumber() / 100, packRef, text(row, "URL_IMAGE"),
            text(row, "URL_XML"), text(row, "SOUND"), text(row, "SOUND_PARAMS"), text(row, "COLORS")));
    }

    for (const SQLRow& row : RESULTS[TRACKS]->data) {
        const int id = integer(row, "ID");
        const int packId = integer(row, "PACK_ID");
        // A track whose atlas pack the game data leaves out draws from its own pack.
        const int atlasId = isNull(row, "ATLAS_PACK_ID") ? packId : integer(row, "ATLAS_PACK_ID");
        PackData* pack = getPack(packId);
        PackData* atlasPack = getPack(atlasId);
        CarData* car = getCar(integer(row, "CAR_ID"));
        RoadData* road = getRoad(integer(row, "ROAD_ID"));
        std::string missing;
        // Names the first link that is missing. A track is built only when all four pointers are
        // set.
        if (!pack)
            missing = "pack " + std::to_string(packId);
        else if (!atlasPack)
            missing = "atlas pack " + std::to_string(atlasId);
        else if (!car)
            missing = "car " + text(row, "CAR_ID");
        else if (!road)
            missing = "road " + text(row, "ROAD_ID");
        if (!missing.empty()) {
            debug("Model: track " + std::to_string(id) + " names no " + missing + "; skipped");
            continue;
        }
        auto track = std::make_shared<TrackData>(id, leaderboard(nonEmpty(row, "GAMECENTER")),
                                                 text(row, "NAME"), integer(row, "LAPS"), text(row, "TYPE"),
                                                 text(row, "SELECTOR_TEX"), text(row, "URL_BACK"),
                                                 nonEmpty(row, "SOUND"), pack, atlasPack, car, road);
        // The pack gets a plain pointer while _tracks keeps the ownership. Rows come by id within
        // a pack, so pack->tracks is in ascending id order.
        pack->tracks.push_back(track.get());
        _tracks.push_back(std::move(track));
    }
    // Single packs may stay without tracks, but with none at all there is nothing to race and
    // loading has to stop.
    if (_tracks.empty()) {
        debug("Model: no track could be built from the game data; the model stays not ready");
        return false;
    }

    for (const SQLRow& row : RESULTS[GHOSTS]->data) {
        const int trackId = integer(row, "TRACK_ID"), trophies = integer(row, "TROPHIES");
        TrackData* track = getTrack(trackId);
        if (!track || trophies < 1 || trophies > 3) {
            debug("Model: target row of track " + std::to_string(trackId) + " for " +
                  std::to_string(trophies) + " trophies names " +
                  (track ? "no such target" : "no such track") + "; skipped");
            continue;
        }
        // The trophy target picks the slot: a row with TROPHIES 2 uses index 1 and fills lapTimes2
        // and aiData2. The range check above keeps the index within the arrays.
        std::vector<int>* lists[] = {&track->lapTimes1, &track->lapTimes2, &track->lapTimes3};
        std::optional<std::string>* drivers[] = {&track->aiData1, &track->aiData2, &track->aiData3};
        for (int t : numbers(text(row, "LAPTIMES")))
            lists[trophies - 1]->push_back(t);
        *drivers[trophies - 1] = optionalText(row, "DATA");
    }
    return true;
}

PackData* Model::getPack(int ID) const {
    return findId(packs, ID);
}

// Next in the order of the list, which is the packs' SORT order and not their ids. Null after the
// last pack.
PackData* Model::getPackNext(int ID) const {
    const int at = getPackOrder(ID);
    // An unknown pack has order -1; without the first test, at + 1 would be 0 and the first pack
    // would be returned.
    if (at < 0 || at + 1 >= static_cast<int>(packs.size())) return nullptr;
    return packs[at + 1].get();
}

PackData* Model::getPackPrevious(int ID) const {
    const int at = getPackOrder(ID);
    // Covers both the first pack (0) and an unknown one (-1).
    if (at <= 0) return nullptr;
    return packs[at - 1].get();
}

int Model::getPackOrder(int PACK_ID) const {
    for (size_t i = 0; i < packs.size(); ++i)
        if (packs[i]->id == PACK_ID) return static_cast<int>(i);
    return -1;
}

TrackData* Model::getTrack(int ID) const {
    return findId(_tracks, ID);
}

// Runs across pack borders and wraps: with tracks 101, 102 and 201, the next of 102 is 201 and the
// next of 201 is 101. An unknown id gives the first track as well, and null comes back only when
// there are no tracks.
TrackData* Model::getTrackNext(int ID) const {
    if (_tracks.empty()) return nullptr;
    for (size_t i = 0; i + 1 < _tracks.size(); ++i)
        if (_tracks[i]->id == ID) return _tracks[i + 1].get();
    return _tracks.front().get();
}

CarData* Model::getCar(int ID) const {
    return findId(_cars, ID);
}

RoadData* Model::getRoad(int ID) const {
    return findId(_roads, ID);
}

int Model::getTrophiesCount() const {
    int sum = 0;
    for (const auto& pack : packs)
        sum += pack->trophies;
    return sum;
}

// Trophies per track won: 5 trophies on 2 won tracks give 2.5, and nothing won gives 0. Without a
// PACK the sums run over the unlocked packs that have trophies, so tracks are weighted equally
// rather than packs.
double Model::getTrophiesAverage(const PackData* PACK) const {
    if (PACK)
        return PACK->tracksCompleted == 0 ? 0 : static_cast<double>(PACK->trophies) / PACK->tracksCompleted;
    long long trophies = 0, completed = 0;
    for (const auto& pack : packs)
        if (!pack->locked && pack->trophies != 0) {
            trophies += pack->trophies;
            completed += pack->tracksCompleted;
        }
    if (completed == 0) return 0;
    return std::max(1.0, static_cast<double>(trophies) / static_cast<double>(completed));
}

// Finds the next track, after TRACK_ID in list order, that has no driver data for this trophy
// target. The last track or an unknown id starts the search at the beginning.
TrackData* Model::getTrackNextSimulation(int TRACK_ID, int TROPHIES) const {
    if (_tracks.empty()) return nullptr;
    size_t start = 0;
    for (size_t i = 0; i + 1 < _tracks.size(); ++i)
        if (_tracks[i]->id == TRACK_ID) start = i + 1;
    for (size_t i = start; i < _tracks.size(); ++i)
        if (!_tracks[i]->getAIDAtaForTrophy(TROPHIES)) return _tracks[i].get();
    // The search does not go back to tracks before its start; the first track is returned here
    // even if it already has driver data.
    return _tracks.front().get();
}

// The guard of the methods that query the database. When it is false they return at once and their
// CALLBACK is not run.
bool Model::hasData(const char* WHAT) const {
    if (data) return true;
    debug(std::string("Model.") + WHAT + "(): the model has no data service");
    return false;
}

// Fetches one track's layout on demand, since the loading statement for tracks leaves the DATA
// column out. CALLBACK also runs after an error or an empty result, with the track's data left as
// it was, so the caller has to check it.
void Model::getTrackData(int TRACK_ID, std::function<void()> CALLBACK) {
    if (!hasData("getTrackData")) return;
    std::weak_ptr<int> alive = _alive;
    data->sqlQuery(std::make_shared<SQLQuery>("SELECT T.ID, T.DATA FROM sl.tracks T WHERE T.ID=?",
                                              platform::SQLPositional{TRACK_ID}),
                   [this, alive, CALLBACK](const SQLResultPtr& RESULT) {
                       if (alive.expired()) return;
                       if (!RESULT)
                           debug("Model.getTrackData(): Error getting track data");
                       else if (RESULT->data.empty())
                           debug("Model.getTrackData(): NO DATA");
                       else
                           for (const SQLRow& row : RESULT->data)
                               if (TrackData* track = getTrack(integer(row, "ID")))
                                   track->data = optionalText(row, "DATA");
                       if (CALLBACK) CALLBACK();
                   });
}

void Model::appActivated() {
    if (slLibrary) slLibrary->appActivated();
}

void Model::appDeactivated() {
    if (slLibrary) slLibrary->appDeactivated();
}

void Model::sendDebugTexts(const std::vector<std::string>& TEXTS) {
    if (slLibrary) slLibrary->sendDebugTexts(TEXTS);
}

// Refreshes each pack's counts from the records and then its lock. It must run again after
// anything that changes trophies or social unlocks in the database.
void Model::updatePacksData(std::function<void()> CALLBACK) {
    if (!hasData("updatePacksData")) return;
    std::weak_ptr<int> alive = _alive;
    data->sqlQuery(
        std::make_shared<SQLQuery>(PACK_PASS), [this, alive, CALLBACK](const SQLResultPtr& RESULT) {
            if (alive.expired()) return;
            // The locks stay as they were, but CALLBACK still runs so that the chain waiting on it
            // goes on.
            if (!RESULT) {
                debug("Error getting packs");
                if (CALLBACK) CALLBACK();
                return;
            }
            // The counts of every pack first: a bonus pack's lock needs the trophies of all of them.
            std::vector<std::pair<PackData*, bool>> rows;
            for (const SQLRow& row : RESULT->data) {
                PackData* pack = getPack(integer(row, "ID"));
                if (!pack) continue;
                pack->trophies = integer(row, "TROPHIES");
                pack->trophiesMax = integer(row, "TROPHIES_MAX");
                pack->tracksCompleted = integer(row, "TRACKS_COMPLETED");
                // UNLOCKED is NULL for a pack without a row in the social table, which counts as
                // not unlocked.
                rows.emplace_back(pack, !isNull(row, "UNLOCKED") && integer(row, "UNLOCKED") != 0);
            }
            // The chain of ordinary packs runs in ascending pack id.
            std::stable_sort(rows.begin(), rows.end(),
                             [](const auto& A, const auto& B) { return A.first->id < B.first->id; });
            // True once an ordinary pack with unwon tracks has been passed. With pack 1 complete,
            // pack 2 at 7 of 10 and pack 3 behind it, packs 1 and 2 are open and 3 is locked.
            bool chain = false;
            // The first kind that fits decides, so a premium pack is open whatever its other flags
            // say. Premium, social, coming soon and bonus packs neither wait for the chain nor
            // hold it up.
            for (const auto& [pack, unlocked] : rows) {
                if (pack->premium)
                    pack->locked = false;
                else if (pack->social)
                    pack->locked = !unlocked;
                else if (pack->comingSoon)
                    pack->locked = true;
                else if (pack->bonus)
                    pack->locked = getTrophiesCount() < pack->bonusTrophiesRequired;
                else {
                    pack->locked = chain;
                    // A pack without tracks compares 0 with 0 and lets the chain pass.
                    if (pack->tracksCompleted != static_cast<int>(pack->tracks.size())) chain = true;
                }
            }
            if (CALLBACK) CALLBACK();
        });
}

// Refreshes the record, ghost and lock of one pack's tracks, or of all packs' with -1. In that
// case the condition becomes PACK_ID!=-1, so both forms bind the same single parameter.
void Model::updateTracksData(int PACK_ID, std::function<void()> CALLBACK) {
    if (!hasData("updateTracksData")) return;
    // Ordered by id, so that each track sees the earlier tracks of its pack first.
    const std::string statement =
        std::string(TRACK_PASS) + (PACK_ID == -1 ? "T.PACK_ID!=?" : "T.PACK_ID=?") + " ORDER BY T.ID";
    std::weak_ptr<int> alive = _alive;
    data->sqlQuery(std::make_shared<SQLQuery>(statement, platform::SQLPositional{PACK_ID}),
                   [this, alive, CALLBACK](const SQLResultPtr& RESULT) {
                       if (alive.expired()) return;
                       if (!RESULT)
                           debug("Error getting tracks");
                       else if (RESULT->data.empty())
                           debug("Model.updateTracksData(): NO DATA");
                       else {
                           // Per pack: an earlier track of it has no trophy.
                           std::map<const PackData*, bool> blocked;
                           for (const SQLRow& row : RESULT->data) {
                               TrackData* track = getTrack(integer(row, "ID"));
                               if (!track) continue;
                               // A pack met for the first time starts with false, which leaves its
                               // first track open.
                               bool& earlierUnwon = blocked[track->pack];
                               // An id that is a multiple of 100 is open regardless. For the rest,
                               // with 301 won and 302 not, 301 and 302 are open and 303 is locked.
                               // An unwon 300 is open itself but still locks 301.
                               track->locked = track->id % 100 == 0 ? false : earlierUnwon;
                               // No record is kept apart from an empty list of laps: the first
                               // resets lapTimes, the second would set it.
                               if (isNull(row, "LAPTIMES"))
                                   track->lapTimes.reset();
                               else
                                   track->lapTimes = numbers(text(row, "LAPTIMES"));
                               track->trophies = integer(row, "TROPHIES");
                               track->setGhostData(optionalText(row, "GHOST"));
                               // A track counts as never started until setFirstRace has written
                               // its row.
                               track->firstStart = isNull(row, "RACED");
                               if (track->trophies == 0) earlierUnwon = true;
                           }
                       }
                       if (CALLBACK) CALLBACK();
                   });
}

// Notes in the database that the track has been raced. TRACK->firstStart keeps its value until the
// next updateTracksData. CALLBACK runs whether or not the write succeeded.
void Model::setFirstRace(TrackData* TRACK, std::function<void()> CALLBACK) {
    if (!TRACK) {
        debug("Model.setFirstRace(): no track");
        if (CALLBACK) CALLBACK();
        return;
    }
    if (!hasData("setFirstRace")) return;
    data->sqlQuery(
        std::make_shared<SQLQuery>("INSERT OR REPLACE INTO main.raced (TRACK_ID,RACED) VALUES(?,?)",
                                   platform::SQLPositional{TRACK->id, 1}),
        [CALLBACK](const SQLResultPtr&) {
            if (CALLBACK) CALLBACK();
        });
}

// Saves a finished race: checks it, reports the time to the games service, compares it with the
// stored record, writes what is better and then reloads the progress. CALLBACK comes last, when
// tracks and packs are up to date.
void Model::addRecord(TrackData* TRACK, const std::vector<int>& LAPTIMES, int TROPHIES,
                      const std::vector<int>& GHOST_DATA, std::function<void()> CALLBACK) {
    const int trophies = std::clamp(TROPHIES, 0, 3);
    // An empty list has no race time: refused like any other wrong count.
    if (!TRACK || LAPTIMES.empty() || static_cast<int>(LAPTIMES.size()) != TRACK->laps) {
        debug("Illegal number of laps");
        if (CALLBACK) CALLBACK();
        return;
    }
    if (!hasData("addRecord")) return;
    // The last entry serves as the time of the whole race, so LAPTIMES has to be cumulative:
    // 20000, 41000, 60000 is a race of 60000 ms.
    const int time = LAPTIMES.back();
    // Sent for each accepted race, before the stored record is known, so slower times are reported
    // too.
    if (TRACK->gameCenterId && gameCenter) gameCenter->addScore(*TRACK->gameCenterId, time);

    std::weak_ptr<int> alive = _alive;
    // After the write: the pack's tracks, every pack, then the pack's total once all of its tracks are won.
    auto reload = [this, alive, TRACK, CALLBACK](const SQLResultPtr&) {
        // Tested before TRACK is read, since TRACK is a plain pointer to an object the model owns.
        if (alive.expired()) return;
        PackData* pack = TRACK->pack;
        if (!pack) {
            if (CALLBACK) CALLBACK();
            return;
        }
        // The order matters: the pack's completion and total time are asked for after both passes,
        // so that they include the new record.
        updateTracksData(pack->id, [this, alive, pack, CALLBACK] {
            if (alive.expired()) return;
            updatePacksData([this, alive, pack, CALLBACK] {
                if (alive.expired()) return;
                if (pack->gameCenterId && gameCenter && pack->isCompleted())
                    gameCenter->addScore(*pack->gameCenterId, static_cast<double>(pack->totalTime()));
                if (CALLBACK) CALLBACK();
            });
        });
    };
    // Turned into text now and captured by value, because the caller's lists may be gone by the
    // time the query answers.
    const std::string lapText = joined(LAPTIMES), ghostText = joined(GHOST_DATA);
    const int trackId = TRACK->id;
    data->sqlQuery(
        std::make_shared<SQLQuery>("SELECT * FROM main.records WHERE TRACK_ID=?",
                                   platform::SQLPositional{trackId}),
        [this, alive, CALLBACK, reload, time, trophies, lapText, ghostText,
         trackId](const SQLResultPtr& RESULT) {
            if (alive.expired()) return;
            if (!RESULT) {
                debug("Error getting record");
                if (CALLBACK) CALLBACK();
                return;
            }
            // Stays null when the race improves nothing, that is when it was slower and earned
            // fewer trophies than stored.
            std::shared_ptr<SQLQuery> write;
            if (RESULT->data.empty())
                write = std::make_shared<SQLQuery>(
                    "INSERT INTO main.records (TRACK_ID,TIME,TROPHIES,LAPTIMES,GHOST) VALUES (?,?,?,?,?)",
                    platform::SQLPositional{trackId, time, trophies, lapText, ghostText});
            else {
                const SQLRow& row = RESULT->data.front();
                const int stored = integer(row, "TROPHIES");
                // An equal or faster time replaces times and ghost but keeps the higher trophy
                // count; a slower one can raise the trophies alone. With 60000 ms and 2 trophies
                // stored, 59000 ms with 1 trophy stores the new time and 2 trophies, while 61000
                // ms with 3 stores just the 3.
                if (field(row, "TIME").asInt() >= time)
                    write =
                        std::make_shared<SQLQuery>("UPDATE main.records SET TIME=?, TROPHIES=?, LAPTIMES=?, "
                                                   "GHOST=?, DATE=datetime('now') "
                                                   "WHERE TRACK_ID=?",
                                                   platform::SQLPositional{time, std::max(stored, trophies),
                                                                           lapText, ghostText, trackId});
                else if (trophies >= stored)
                    write = std::make_shared<SQLQuery>("UPDATE main.records SET TROPHIES=? WHERE TRACK_ID=?",
                                                       platform::SQLPositional{trophies, trackId});
            }
            // Without a write the reload is called directly, so the caller gets its CALLBACK in
            // the same way. The reload ignores its result, so it also follows a failed write.
            if (write)
                data->sqlQuery(write, reload);
            else
                reload(nullptr);
        });
}

bool Model::gameWon() {
    return slLibrary ? slLibrary->showRating() : false;
}

// Unlocks the first social pack in list order and stops there; a failed login changes nothing.
void Model::onFacebookLogin(bool SUCCESS) {
    if (!SUCCESS) return;
    for (const auto& pack : packs) {
        if (!pack->social) continue;
        // Open at once; the row follows, ahead of any pass a page asks for after the same login.
        pack->locked = false;
        // The row lets later runs of updatePacksData find the pack unlocked; the flag in memory
        // alone would be overwritten by the next pass.
        if (data)
            data->sqlQuery(std::make_shared<SQLQuery>(
                "INSERT OR REPLACE INTO main.social (PACK_ID,UNLOCKED) VALUES(?,?)",
                platform::SQLPositional{pack->id, 1}));
        return;
    }
}
