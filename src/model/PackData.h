#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class TrackData;

// One pack of tracks: where its files live, how it opens, and the trophy counts the lock passes keep.
class PackData {
public:
    // PACK_ROOT: "@{STORAGE}/path" (under the application folder) or "@{CACHE}/path" (under the cache
    // folder). GAMECENTER is the games service's leaderboard id, already mapped. NAME and PACK_URL are not
    // kept.
    PackData(int ID, const std::string& NAME, std::optional<std::string> PREMIUM,
             std::optional<std::string> GAMECENTER, const std::string& PACK_ROOT, const std::string& PACK_URL,
             const std::string& URL_IMAGE, const std::string& URL_XML,
             std::optional<std::string> TEX_SELECT = std::nullopt, bool LOCKED = false);

    int id;
    std::filesystem::path fileImage;
    std::filesystem::path fileXml;
    std::filesystem::path packRoot;
    std::optional<std::string> textureSelect;
    bool locked = false;
    bool bonus = false;
    int bonusTrophiesRequired = -1;
    std::optional<std::string> premium;
    bool social = false;
    bool comingSoon = false;
    // -1 until the first lock pass.
    int trophies = -1;
    int trophiesMax = -1;
    int tracksCompleted = -1;
    std::optional<std::string> gameCenterId;
    // In ascending id; owned by the model.
    std::vector<TrackData*> tracks;

    std::string name() const;
    bool isPremium() const { return premium.has_value(); }
    // Sum of the record race times of every track; -1 as soon as one track has none.
    long long totalTime() const;
    bool isCompleted() const;

    // The folder PACK_ROOT names; empty (logged) when it names neither placeholder or leaves its folder.
    static std::filesystem::path resolveRoot(const std::string& PACK_ROOT);

    std::string toString() const;
};
