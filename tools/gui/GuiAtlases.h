#pragma once
// The interface atlases of the race screen and the menus ("gui", "back", "main", "selector"), the panel
// picture for text cut-outs and the pack unlock posters, at one asset scale.
#include "art/AtlasWriter.h"

#include <filesystem>
#include <string>
#include <vector>

namespace art::gui {

struct AssetScale {
    const char* folder; // "0x/", "1x/", "2x/"
    double scale;
};
const std::vector<AssetScale>& assetScales();

// Where a thumbnail's track comes from: the first track (lowest id) of content/data.xml that names it.
struct ThumbnailSource {
    std::string name; // "0_0"
    int packId = 0;   // the pack whose theme it wears
    int roadId = 1;
    std::filesystem::path layout;
};
// False with ERROR when data.xml or a layout it names cannot be read, or a layout name would leave the race
// folder.
bool thumbnailSources(const std::filesystem::path& CONTENT, std::vector<ThumbnailSource>& OUT,
                      std::string& ERROR);
struct PackInfo {
    int id = 0;
    int position = 0; // place in the pack list's order
    bool premium = false;
    bool hasTracks = false;
};
// The packs of data.xml in list order, and the ids the result overlay may ask an unlock picture for (each
// raced pack's id + 1 that names a pack).
bool packInfos(const std::filesystem::path& CONTENT, std::vector<PackInfo>& PACKS, std::vector<int>& UNLOCKS,
               std::string& ERROR);

std::vector<Picture> guiPictures(double SCALE);
std::vector<Picture> backPictures(double SCALE);
std::vector<Picture> mainPictures(double SCALE);
std::vector<Picture> selectorPictures(double SCALE, const std::vector<PackInfo>& PACKS,
                                      const std::vector<ThumbnailSource>& THUMBNAILS);
// The frame of a pack picture: row-one packs before list position 5 are 180 × 90, later ones 200 × 90, the
// second row 270 × 120 (design pixels).
void packPictureSize(const PackInfo& PACK, double& W, double& H);

platform::Bitmap panelSPicture(double SCALE);
// 456 × 256 design pixels: the poster with 10 px around the 436 × 236 panel the overlay places.
platform::Bitmap unlockPicture(int PACK_ID, double SCALE);

// Writes everything into the application folder OUT for the three scales; false with ERROR on any failure.
bool writeGuiArt(const std::filesystem::path& OUT, const std::filesystem::path& CONTENT, std::string& ERROR);

} // namespace art::gui
