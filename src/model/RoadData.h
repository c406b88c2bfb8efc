#pragma once
#include <filesystem>
#include <string>

// One road atlas.
class RoadData {
public:
    RoadData(int ID, int PACK_REF, const std::string& URL_IMAGE, const std::string& URL_XML);

    int id;
    int packRef;
    std::filesystem::path fileImage;
    std::filesystem::path fileXml;

    std::string toString() const;

    // PACK_REF's pack folder / Engine::ASSETS_ROOT + NAME, the first "#" of NAME replaced by the platform
    // name when PLATFORM_NAMED (car and road atlases share this rule).
    static std::filesystem::path packFile(int PACK_REF, const std::string& NAME, bool PLATFORM_NAMED);
    // NAME with its first "#" replaced by Engine::PLATFORM.
    static std::string platformNamed(const std::string& NAME);
};
