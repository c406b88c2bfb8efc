#pragma once
// Writes the demo race layouts and the level editor's export from the track descriptions: each track names a
// shape (a piece sequence in LayoutPlacer's words) and its pack's scenery comes from the picture library.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

class ContentGenerator {
public:
    // TRACKS: the descriptions (content/tracks.json); LIBRARY: the picture library (content/library.json).
    // Fills FILES with each output's path relative to content/ ("race/track0.json", "data.xml") and its text.
    // Refuses content that breaks a layout rule or the demo set's rules, naming each failure in ERRORS.
    static bool generate(const nlohmann::json& TRACKS, const nlohmann::json& LIBRARY,
                         std::map<std::string, std::string>& FILES, std::vector<std::string>& ERRORS);

    // Reads content/tracks.json and content/library.json under CONTENT and generates.
    static bool generateFrom(const std::filesystem::path& CONTENT, std::map<std::string, std::string>& FILES,
                             std::vector<std::string>& ERRORS);
};
