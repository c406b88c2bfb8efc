/*
 * Turns a track's stored times and texts into what a race needs: trophies for a finish time, the
 * next target to chase, opponent driving data and ghost frames. Every comparison uses the last
 * entry of a cumulative lap list, so a lower total is better. Driving data and ghost text stay raw
 * until first asked for, and the parsed form is then kept in the object, so callers get pointers
 * into it. The weather answers combine flags read from the type text at construction with the
 * engine's current quality setting.
 */
#include "model/TrackData.h"

#include "Engine.h"
#include "debug.h"
#include "model/Model.h"
#include "model/PackData.h"
#include "model/RoadData.h"
#include "platform/Platform.h"
#include "translations/Translation.h"
#include "utils/TextSplit.h"

#include <cctype>
#include <climits>

namespace {
// The cast to unsigned char matters: toupper is undefined for negative values, which a plain char
// can hold for non-ASCII bytes.
std::string upper(std::string S) {
    for (char& c : S)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return S;
}
// The total of a target list; none when the list is empty.
std::optional<int> total(const std::vector<int>& LIST) {
    if (LIST.empty()) return std::nullopt;
    return LIST.back();
}
// Leading digits of a ghost item as a number; 0 when it has none.
int leadingFrame(const std::string& ITEM) {
    size_t i = 0;
    while (i < ITEM.size() && (ITEM[i] == ' ' || ITEM[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < ITEM.size() && (ITEM[i] == '-' || ITEM[i] == '+')) negative = ITEM[i++] == '-';
    long long v = 0;
    // Digits stop being added once v reaches INT_MAX, so v cannot overflow: "99999999999" stops at
    // 9999999999 and is then cut to 2147483647.
    for (; i < ITEM.size() && std::isdigit(static_cast<unsigned char>(ITEM[i])); ++i)
        if (v < INT_MAX) v = v * 10 + (ITEM[i] - '0');
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<int>(negative ? -v : v);
}
} // namespace

TrackData::TrackData(int ID, std::optional<std::string> GC_ID, const std::string& /*NAME*/, int LAPS,
                     const std::string& TYPE, const std::string& SELECTOR_TEX,
                     const std::string& URL_BACKGROUND, std::optional<std::string> SOUND_URL, PackData* PACK,
                     PackData* ATLAS_PACK, CarData* CAR, RoadData* ROAD)
    : id(ID), gameCenterId(std::move(GC_ID)), laps(LAPS), selectorTexture(SELECTOR_TEX), pack(PACK),
      atlasPack(ATLAS_PACK), car(CAR), road(ROAD), soundLoop(std::move(SOUND_URL)),
      showPressIndicator(ID >= 0 && ID <= 2) {
    if (!URL_BACKGROUND.empty()) {
        const std::string name = Engine::ASSETS_ROOT + RoadData::platformNamed(URL_BACKGROUND);
        // A file of the application folder; without a platform (tools, some tests) the name relative to it.
        const platform::Platform* host = platform::Platform::instance();
        // A refused name (logged) leaves the track without a background, never a file outside the folder.
        if (host)
            fileBackground = platform::Folders::join(host->folders().application, name);
        else if (!platform::Folders::refusal(name))
            fileBackground = std::filesystem::path(name);
    }
    // Words match in either case and unknown ones are ignored: "night|Rain" sets _night and _rain
    // only.
    for (const std::string& word : splitText(TYPE, '|')) {
        const std::string w = upper(word);
        if (w == "CLOUDS") _cloud = true;
        if (w == "NIGHT") _night = true;
        if (w == "RAIN") _rain = true;
        if (w == "SHADOW") _shadow = true;
    }
}

std::string TrackData::name() const {
    return Translation::getTrackName(pack ? pack->id : 0, id);
}

std::optional<std::filesystem::path> TrackData::soundFile() const {
    if (!soundLoop || !pack || pack->packRoot.empty()) return std::nullopt;
    return platform::Folders::join(pack->packRoot, *soundLoop);
}

// The quality setting is read on each call, so a change of it shows at once while the track's own
// flag stays as built.
bool TrackData::isCloud() const {
    return _cloud && Engine::QUALITY_WEATHER;
}
bool TrackData::isRain() const {
    return _rain && Engine::QUALITY_WEATHER;
}
bool TrackData::isNight() const {
    return _night && Engine::QUALITY_WEATHER;
}
bool TrackData::isShadow() const {
    return _shadow && Engine::QUALITY_WEATHER;
}

void TrackData::clearFirstStart() {
    // Only the first call with the flag set reaches the model; without an engine or model the flag
    // is still cleared.
    if (firstStart && Engine::instance && Engine::instance->model)
        Engine::instance->model->setFirstRace(this);
    firstStart = false;
}

int TrackData::getTrophiesForTime(int TIME) const {
    // An empty target list earns nothing (the game data should always fill all three).
    const std::vector<int>* lists[3] = {&lapTimes3, &lapTimes2, &lapTimes1};
    // Hardest target first, and an equal time counts. With totals 60000, 55000 and 50000 for one
    // to three trophies, 54000 misses 50000, meets 55000 at i = 1 and returns 2.
    for (int i = 0; i < 3; ++i)
        if (auto t = total(*lists[i]); t && TIME <= *t) return 3 - i;
    return 0;
}

const std::vector<int>& TrackData::getLapTimes(int TROPHY_COUNT) const {
    switch (TROPHY_COUNT) {
    case 2:
        return lapTimes2;
    case 3:
        return lapTimes3;
    case 4:
        // Without a record, 4 falls through to the one-trophy list, as does any number outside 1
        // to 4.
        if (lapTimes) return *lapTimes;
        break;
    default:
        break;
    }
    return lapTimes1;
}

int TrackData::getTimeForTrophy(int TROPHY_COUNT) const {
    if (TROPHY_COUNT < 1 || TROPHY_COUNT > 4) return 0;
    // Needed because getLapTimes would answer with the one-trophy list here, and its total would
    // pass for a record.
    if (TROPHY_COUNT == 4 && !lapTimes) return 0;
    return total(getLapTimes(TROPHY_COUNT)).value_or(0);
}

const nlohmann::json* TrackData::getAIDAtaForTrophy(int TROPHY_COUNT) {
    if (TROPHY_COUNT < 1 || TROPHY_COUNT > 4) return nullptr;
    const int i = TROPHY_COUNT - 1;
    if (!_aiParsed[i]) {
        std::optional<std::string>* texts[4] = {&aiData1, &aiData2, &aiData3, &aiData4};
        if (texts[i]->has_value()) {
            // With exceptions turned off, bad text comes back as a discarded value instead of
            // throwing.
            nlohmann::json parsed = nlohmann::json::parse(**texts[i], nullptr, false);
            if (parsed.is_discarded())
                debug("TrackData.getAIDAtaForTrophy(): driving data of track " + std::to_string(id) +
                      " target " + std::to_string(TROPHY_COUNT) + " is not JSON");
            else
                _aiObjects[i] = std::move(parsed);
            // Set for bad text too, so it is parsed and logged once. A missing text leaves it
            // unset, so one filled in later is still picked up, but replacing a text already
            // parsed has no effect.
            _aiParsed[i] = true;
        }
    }
    return _aiObjects[i] ? &*_aiObjects[i] : nullptr;
}

const std::vector<int>& TrackData::getNextLapTimes() const {
    // A record with another number of laps than the first target is ignored. The empty check also
    // protects the back() below.
    if (!lapTimes || lapTimes->size() != lapTimes1.size() || lapTimes->empty()) return lapTimes1;
    const int record = lapTimes->back();
    const std::vector<int>* targets[3] = {&lapTimes1, &lapTimes2, &lapTimes3};
    // Easiest target first, taking the first one the record has not met. With totals 60000, 55000
    // and 50000, a record of 57000 gives the two-trophy list; 50000 or less gives the record
    // itself.
    for (const std::vector<int>* t : targets)
        if (auto tt = total(*t); tt && record > *tt) return *t;
    return *lapTimes;
}

int TrackData::getNextTrophyCount() const {
    const std::vector<int>& next = getNextLapTimes();
    const int n = next.empty() ? 0 : getTrophiesForTime(next.back());
    // A total good for three trophies can come from the third target or from the player's own
    // record; with three trophies already held, the answer becomes 4, the ghost.
    return n == 3 && trophies == 3 ? 4 : n;
}

const std::vector<int>* TrackData::getGhostData() {
    if (!_ghostData) return nullptr;
    if (!_ghostFrames) {
        std::vector<int> frames;
        // An item without digits still adds a 0, so the later frames keep their positions.
        for (const std::string& item : splitText(*_ghostData, ','))
            frames.push_back(leadingFrame(item));
        _ghostFrames = std::move(frames);
    }
    return &*_ghostFrames;
}

void TrackData::setGhostData(std::optional<std::string> DATA) {
    _ghostData = std::move(DATA);
    // Drops the frames of the old text so that the next request parses the new one; pointers from
    // getGhostData end here.
    _ghostFrames.reset();
}

std::string TrackData::toString() const {
    return "[TrackData id:" + std::to_string(id) + ", laps:" + std::to_string(laps) +
           ", trophies:" + std::to_string(trophies) + ", locked:" + (locked ? "true" : "false") + "]";
}
