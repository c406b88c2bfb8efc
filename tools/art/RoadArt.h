#pragma once
// The road atlases: one picture per editor id of the road pieces (with the ramps' "_fix" companions and, on
// road 1, the boost arrows "speed0"/"speed1"), drawn from the simulation's own piece geometry and rails so
// that the slots lie exactly where the cars run.
#include "art/AtlasWriter.h"
#include "art/Canvas.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace art {

class RoadArt {
public:
    // Road ids with art, and where their atlases go under the application folder.
    static constexpr int ROAD_IDS[] = {1, 2};
    static std::string atlasName(int ROAD_ID) { return "road" + std::to_string(ROAD_ID); }
    static std::filesystem::path atlasFolder(const std::string& SCALE_FOLDER) {
        return std::filesystem::path("packs") / "p0" / SCALE_FOLDER;
    }

    // LIBRARY: the "road" object of content/library.json (anchors and frames by picture name).
    explicit RoadArt(nlohmann::json LIBRARY);

    // Every picture name of the road's atlas.
    std::vector<std::string> names(int ROAD_ID) const;
    // One picture at SCALE, its whole frame (the library's w × h times SCALE); empty for an unknown name.
    Picture draw(const std::string& NAME, int ROAD_ID, double SCALE) const;
    std::vector<Picture> drawAll(int ROAD_ID, double SCALE) const;

    // The pictures of one road at one scale, ready to be composed into whole tracks.
    class Set {
    public:
        Set(const RoadArt& ART, int ROAD_ID, double SCALE);
        const std::map<std::string, Picture>& pictures() const { return _pictures; }
        // The road level of LAYOUT drawn as the race's road layer places it (tile anchors, mirroring, ramp
        // companions, boost arrows unlit). ORIGIN is where design pixel (0, 0) lies in the result. ONLY_LIFT
        // keeps the entries of one lift (entry y), to look under a bridge.
        Canvas compose(const nlohmann::json& LAYOUT, int& ORIGIN_X, int& ORIGIN_Y,
                       std::optional<double> ONLY_LIFT = std::nullopt) const;

    private:
        int _road;
        double _scale;
        std::map<std::string, Picture> _pictures;
        std::map<std::string, std::shared_ptr<Canvas>> _surfaces;
    };

    // Both roads at every scale into OUT (packs/p0/<scale>/road<id>.png and .xml).
    static bool writeAll(const std::filesystem::path& LIBRARY_FILE, const std::filesystem::path& OUT,
                         std::string& ERROR);

private:
    nlohmann::json _library;
};

} // namespace art
