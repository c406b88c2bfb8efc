#pragma once
#include "utils/UtilsColor.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// One car model: its atlas, engine sound and the tints of the opponent's car.
class CarData {
public:
    using ColorMatrix = UtilsColor::ColorMatrix;

    // SCALE is accepted and not kept: every car draws at 0.85. COLOR: groups of three numbers "hue,
    // saturation %, unused", one tint slot each.
    CarData(int ID, const std::string& NAME, double SCALE, int PACK_REF, const std::string& URL_IMAGE,
            const std::string& URL_XML, const std::string& SOUND, const std::string& SOUND_PARAMS,
            const std::string& COLOR);

    int id;
    std::string name;
    double scale = 0.85;
    int packRef;
    std::filesystem::path fileImage;
    std::filesystem::path fileXml;
    std::string sound;
    bool soundSkid = false;
    bool soundPitch = false;
    // One slot per trophy target, empty where the game data gives no tint.
    std::vector<std::optional<ColorMatrix>> colors;

    // The untinted car.
    static const ColorMatrix& colorNone();

    std::string toString() const;
};
