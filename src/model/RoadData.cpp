#include "model/RoadData.h"

#include "Engine.h"
#include "debug.h"
#include "model/Model.h"
#include "model/PackData.h"
#include "platform/Folders.h"

RoadData::RoadData(int ID, int PACK_REF, const std::string& URL_IMAGE, const std::string& URL_XML)
    : id(ID), packRef(PACK_REF), fileImage(packFile(PACK_REF, URL_IMAGE, true)),
      fileXml(packFile(PACK_REF, URL_XML, false)) {}

std::string RoadData::toString() const {
    return "[RoadData id:" + std::to_string(id) + ", packRef:" + std::to_string(packRef) +
           ", image:" + fileImage.string() + "]";
}

std::string RoadData::platformNamed(const std::string& NAME) {
    std::string s = NAME;
    // A later mark stays in the name: with the platform "ios", "road#_#.png" becomes
    // "roadios_#.png".
    if (auto hash = s.find('#'); hash != std::string::npos) s.replace(hash, 1, Engine::PLATFORM);
    return s;
}

std::filesystem::path RoadData::packFile(int PACK_REF, const std::string& NAME, bool PLATFORM_NAMED) {
    const std::string name = Engine::ASSETS_ROOT + (PLATFORM_NAMED ? platformNamed(NAME) : NAME);
    PackData* pack =
        Engine::instance && Engine::instance->model ? Engine::instance->model->getPack(PACK_REF) : nullptr;
    if (!pack) {
        debug("Records: no pack " + std::to_string(PACK_REF) + " for " + NAME);
        // Relative to wherever it is read from: still never outside that folder.
        return platform::Folders::refusal(name) ? std::filesystem::path() : std::filesystem::path(name);
    }
    // A pack whose root was refused has no folder: its files are none, not names relative to anywhere.
    if (pack->packRoot.empty()) return {};
    // The name comes from the game data: it may not leave the pack's folder (the join logs a refusal).
    return platform::Folders::join(pack->packRoot, name).value_or(std::filesystem::path());
}
