#pragma once
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class PackData;
class CarData;
class RoadData;

// One track: its laps, car, road, layout, the target lap times per trophy count, the opponent's driving data,
// and the player's record and ghost. Trophy targets 1..3 are computer drivers, 4 the ghost of the record.
class TrackData {
public:
    TrackData(int ID, std::optional<std::string> GC_ID, const std::string& NAME, int LAPS,
              const std::string& TYPE, const std::string& SELECTOR_TEX, const std::string& URL_BACKGROUND,
              std::optional<std::string> SOUND_URL, PackData* PACK, PackData* ATLAS_PACK, CarData* CAR,
              RoadData* ROAD);

    int id;
    std::optional<std::string> gameCenterId;
    int laps;
    std::string selectorTexture;
    PackData* pack;
    PackData* atlasPack;
    CarData* car;
    RoadData* road;
    // The ambience loop's name in the pack's folder, as the game data gives it; soundFile() is its file.
    std::optional<std::string> soundLoop;
    // In the application folder; none when the track has no background picture.
    std::optional<std::filesystem::path> fileBackground;
    std::optional<std::string> data;
    // Cumulative milliseconds per lap; the last entry is the target's total time.
    std::vector<int> lapTimes1, lapTimes2, lapTimes3;
    // Driving data texts of trophy targets 1..4, parsed on their first request.
    std::optional<std::string> aiData1, aiData2, aiData3, aiData4;
    // The player's record, none without one.
    std::optional<std::vector<int>> lapTimes;
    int trophies = -1;
    bool locked = false;
    bool firstStart = false;
    bool showPressIndicator;

    std::string name() const;
    // The ambience loop in the pack's folder; none without one, without a pack, or when the name would leave
    // the folder (logged).
    std::optional<std::filesystem::path> soundFile() const;
    bool isCloud() const;
    bool isRain() const;
    bool isNight() const;
    bool isShadow() const;
    int getTutorialId() const { return id == 0 ? 0 : -1; }
    void clearFirstStart();

    int getTrophiesForTime(int TIME) const;
    const std::vector<int>& getLapTimes(int TROPHY_COUNT) const;
    int getTimeForTrophy(int TROPHY_COUNT) const;
    // The driving data as an object, null without one (or when its text is not JSON).
    const nlohmann::json* getAIDAtaForTrophy(int TROPHY_COUNT);
    const std::vector<int>& getNextLapTimes() const;
    int getNextTrophyCount() const;
    // Frames at which the record's throttle changed; null without ghost text.
    const std::vector<int>* getGhostData();
    void setGhostData(std::optional<std::string> DATA);

    std::string toString() const;

private:
    std::optional<std::string> _ghostData;
    std::optional<std::vector<int>> _ghostFrames;
    std::optional<nlohmann::json> _aiObjects[4];
    bool _aiParsed[4] = {false, false, false, false};
    bool _cloud = false, _night = false, _rain = false, _shadow = false;
};
