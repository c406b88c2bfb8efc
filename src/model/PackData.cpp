/*
 * Turns a pack's database texts into file paths and answers questions about its progress.
 * Construction resolves the root folder first, then places the image and XML files under it; a
 * root that cannot be resolved is an empty path, which leaves both file paths empty too.
 * Completion and total time are worked out on each call from the track records and counts that
 * others fill in.
 */
#include "model/PackData.h"

#include "Engine.h"
#include "debug.h"
#include "model/TrackData.h"
#include "platform/Platform.h"
#include "translations/Translation.h"

namespace {
const std::string STORAGE = "@{STORAGE}";
const std::string CACHE = "@{CACHE}";

// TEXT less the first PLACEHOLDER + "/" (or the bare placeholder when no slash follows it).
std::string withoutPlaceholder(const std::string& TEXT, const std::string& PLACEHOLDER) {
    // TEXT must contain PLACEHOLDER, which resolveRoot checks before calling; erase would throw on
    // a failed find. "@{CACHE}/packs/a" gives "packs/a", and a bare "@{CACHE}" gives an empty
    // text.
    std::string s = TEXT;
    const size_t at = s.find(PLACEHOLDER);
    const size_t length = at + PLACEHOLDER.size() < s.size() && s[at + PLACEHOLDER.size()] == '/'
                              ? PLACEHOLDER.size() + 1
                              : PLACEHOLDER.size();
    s.erase(at, length);
    return s;
}

// A file of the pack's folder; the name comes from the game data, so it may not leave the folder.
std::filesystem::path packFile(const std::filesystem::path& ROOT, const std::string& NAME) {
    if (NAME.empty() || ROOT.empty()) return {};
    return platform::Folders::join(ROOT, Engine::ASSETS_ROOT + NAME).value_or(std::filesystem::path());
}
} // namespace

PackData::PackData(int ID, const std::string& /*NAME*/, std::optional<std::string> PREMIUM,
                   std::optional<std::string> GAMECENTER, const std::string& PACK_ROOT,
                   const std::string& /*PACK_URL*/, const std::string& URL_IMAGE, const std::string& URL_XML,
                   std::optional<std::string> TEX_SELECT, bool LOCKED)
    : id(ID), packRoot(resolveRoot(PACK_ROOT)), textureSelect(std::move(TEX_SELECT)), locked(LOCKED),
      premium(std::move(PREMIUM)), gameCenterId(std::move(GAMECENTER)) {
    std::string image = URL_IMAGE;
    // Only the first '#' is replaced: "select#" becomes "select.png", and a name without one stays
    // as it is.
    if (auto hash = image.find('#'); hash != std::string::npos) image.replace(hash, 1, ".png");
    // Both paths are set here, not in the initialiser list, because they are declared before
    // packRoot and would be initialised before it.
    fileImage = packFile(packRoot, image);
    fileXml = packFile(packRoot, URL_XML);
}

std::filesystem::path PackData::resolveRoot(const std::string& PACK_ROOT) {
    const platform::Platform* host = platform::Platform::instance();
    std::filesystem::path folder;
    std::string rest;
    if (PACK_ROOT.find(STORAGE) != std::string::npos) {
        if (host) folder = host->folders().application;
        rest = withoutPlaceholder(PACK_ROOT, STORAGE);
    } else if (PACK_ROOT.find(CACHE) != std::string::npos) {
        if (host) folder = host->folders().cache;
        rest = withoutPlaceholder(PACK_ROOT, CACHE);
    } else {
        debug("PackData: pack root \"" + PACK_ROOT + "\" names neither " + STORAGE + " nor " + CACHE);
        return {};
    }
    // Without a platform (tools, some tests) the root stays relative to its folder.
    if (!host)
        return platform::Folders::refusal(rest) ? std::filesystem::path() : std::filesystem::path(rest);
    // A bare placeholder means the folder itself, so there is nothing to join.
    if (rest.empty()) return folder;
    return platform::Folders::join(folder, rest).value_or(std::filesystem::path());
}

std::string PackData::name() const {
    return Translation::getPackName(id);
}

long long PackData::totalTime() const {
    long long total = 0;
    for (const TrackData* track : tracks) {
        if (!track->lapTimes || track->lapTimes->empty()) return -1;
        // Lap times are cumulative, so the last one is the whole race: laps of 61000 and 120500
        // add 120500.
        total += track->lapTimes->back();
    }
    return total;
}

bool PackData::isCompleted() const {
    // The count is -1 before the first lock pass and so matches no track count, not even zero.
    return tracksCompleted == static_cast<int>(tracks.size()) && totalTime() != -1;
}

std::string PackData::toString() const {
    return "[PackData id:" + std::to_string(id) + ", tracks:" + std::to_string(tracks.size()) +
           ", trophies:" + std::to_string(trophies) + "/" + std::to_string(trophiesMax) +
           ", locked:" + (locked ? "true" : "false") + "]";
}
