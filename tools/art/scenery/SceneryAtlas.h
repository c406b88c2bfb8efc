#pragma once
// The pack scenery atlases: for each pack theme of content/library.json, every ground and object picture
// at its anchor, the numbered frames of the animated ones beside their still picture, written as
// packs/p<pack>/<scale>/scenery.png + .xml.
#include "art/AtlasWriter.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace art {

class SceneryAtlas {
public:
    static constexpr const char* ATLAS_NAME = "scenery";

    // The packs that have scenery pictures in the library, ascending.
    static std::vector<int> packs(const nlohmann::json& LIBRARY);
    // One picture drawn at SCALE: the library's frame (w x h) with the cell's left vertex at (x, y). FRAME
    // below 0 gives the still picture. Empty bitmap for an id the painter does not know.
    static platform::Bitmap picture(const std::string& ID, const nlohmann::json& ENTRY, double SCALE,
                                    int FRAME = -1);
    // Every picture of PACK at SCALE: the still one under the id, and "<id>_<n>" for each frame.
    // False with ERROR naming the ids the painter cannot draw.
    static bool pictures(const nlohmann::json& LIBRARY, int PACK, double SCALE, std::vector<Picture>& OUT,
                         std::string& ERROR);
    // Every pack at every scale into OUT_DIR, on a few threads. False with ERROR on the first failure.
    static bool writeAll(const nlohmann::json& LIBRARY, const std::filesystem::path& OUT_DIR,
                         std::string& ERROR);
};

} // namespace art
