// skidloop-tools sounds OUT_DIR [DATA_XML]: the effect clips, the music and the tracks' ambience loops.
#include "ToolSounds.h"
#include "SoundAmbience.h"
#include "SoundEffects.h"
#include "SoundFiles.h"
#include "SoundMusic.h"
#include "ToolRegistry.h"
#include "sound/SoundManager.h"

#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

namespace tools::sound {

namespace fs = std::filesystem;

// Looks only at the file name, not the folder: "ambience/sea.ogg" gives "waves". Case matters, and
// an empty result means there is no such loop.
std::string ambienceNameOf(const std::string& SOUND) {
    fs::path p(SOUND);
    if (p.extension() != ".ogg") return {};
    std::string stem = p.stem().string();
    // The four loops, under the names a track description is likely to give them.
    static const std::map<std::string, std::string> NAMES = {
        {"wind", "wind"},         {"waves", "waves"},    {"sea", "waves"},
        {"harbour", "waves"},     {"city", "city"},      {"traffic", "city"},
        {"crickets", "crickets"}, {"night", "crickets"}, {"nightCrickets", "crickets"}};
    auto it = NAMES.find(stem);
    return it == NAMES.end() ? std::string() : it->second;
}

// Appends to OUT and carries on past a bad track, so after false OUT can still hold the good ones.
// An unreadable XML file adds nothing.
bool ambienceTargets(const std::string& DATA_XML, std::vector<AmbienceTarget>& OUT) {
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_file(DATA_XML.c_str());
    if (!parsed) {
        std::fprintf(stderr, "sounds: cannot read %s: %s\n", DATA_XML.c_str(), parsed.description());
        return false;
    }
    std::set<std::string> seen;
    bool ok = true;
    for (pugi::xml_node pack : doc.document_element().child("packs").children("pack")) {
        std::string root = pack.attribute("packRoot").as_string();
        const std::string STORAGE = "@{STORAGE}/";
        for (pugi::xml_node track : pack.child("tracks").children("track")) {
            std::string sound = track.attribute("sound").as_string();
            // A track without a sound is fine and just has no ambience.
            if (sound.empty()) continue;
            if (root.rfind(STORAGE, 0) != 0) {
                std::fprintf(stderr, "sounds: track %s: pack root \"%s\" is not in the application folder\n",
                             track.attribute("id").as_string(), root.c_str());
                ok = false;
                continue;
            }
            // Root "@{STORAGE}/packs/a" and sound "ambience/sea.ogg" give
            // packs/a/ambience/sea.ogg. An absolute sound would replace the left side of the join,
            // hence the is_absolute test. The ".." test has to see the path before
            // lexically_normal, which folds a/../b into b.
            fs::path rel = fs::path(root.substr(STORAGE.size())) / sound;
            bool escapes = rel.is_absolute();
            for (const auto& part : rel)
                escapes = escapes || part == "..";
            std::string name = ambienceNameOf(sound);
            if (escapes || name.empty()) {
                std::fprintf(stderr,
                             "sounds: track %s names ambience \"%s\"; known: "
                             "ambience/<wind|waves|city|crickets>.ogg\n",
                             track.attribute("id").as_string(), sound.c_str());
                ok = false;
                continue;
            }
            // Tracks that share a file yield one target; comparing normalized paths also catches
            // different spellings of the same one.
            if (seen.insert(rel.lexically_normal().string()).second)
                OUT.push_back({rel.lexically_normal().string(), name});
        }
    }
    return ok;
}

// Returns the exit code. Each writer is called to the left of && ok, so one failure makes the
// result 1 but doesn't keep the other files from being made.
int generateSounds(const std::string& OUT_DIR, const std::string& DATA_XML) {
    bool ok = true;
    // The ids and file names the game loads them by.
    for (const std::string& id : SoundManager::effectIds())
        ok = writeWav(OUT_DIR + "/" + SoundManager::effectFile(id), makeEffect(id)) && ok;
    ok = writeMp3(OUT_DIR + "/" + SoundManager::MUSIC_FILE, makeTheme(), 128) && ok;

    std::vector<AmbienceTarget> targets;
    // A missing track list is only reported and leaves ok as it was, so effects and music alone
    // still count as success.
    if (DATA_XML.empty() || !fs::exists(DATA_XML)) {
        std::fprintf(stderr, "sounds: no track list%s%s; no ambience loops written\n",
                     DATA_XML.empty() ? "" : " at ", DATA_XML.c_str());
    } else {
        ok = ambienceTargets(DATA_XML, targets) && ok;
    }
    // Keeps each rendered loop by name, so several paths that want "waves" get the same samples
    // from a single makeAmbience call.
    std::map<std::string, Mono> made;
    for (const AmbienceTarget& t : targets) {
        auto it = made.find(t.name);
        if (it == made.end()) it = made.emplace(t.name, makeAmbience(t.name)).first;
        // The rate must be passed here, because writeOgg would otherwise assume RATE.
        ok = writeOgg(OUT_DIR + "/" + t.path, it->second, 0.3, AMBIENCE_RATE) && ok;
    }
    return ok ? 0 : 1;
}

namespace {
const ToolRegistrar
    REGISTER("sounds", "OUT_DIR [DATA_XML]: effect clips, music, ambience loops", [](const auto& ARGS) {
        // Wrong usage returns 2, apart from the 1 for failed output. Without DATA_XML an empty
        // string is passed on, which skips the ambience loops.
        if (ARGS.empty() || ARGS.size() > 2) {
            std::fprintf(stderr, "usage: skidloop-tools sounds OUT_DIR [DATA_XML]\n");
            return 2;
        }
        return generateSounds(ARGS[0], ARGS.size() > 1 ? ARGS[1] : std::string());
    });
} // namespace

} // namespace tools::sound
