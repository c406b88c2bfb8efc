// skidloop-tools provisional-times CONTENT_DIR: writes a stand-in target-times sheet CONTENT_DIR/times.csv
// from the export's tracks (their "laps") and the length of each rail, and an empty computer-driver file
// CONTENT_DIR/dataAI.csv when there is none. The developer tuner's sheet and driver data replace both.
#include "ToolRegistry.h"
#include "logic/TrackParser.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A lap's average speed in world pixels per second of a clean drive, and how much slower the one- and
// two-trophy times are than the three-trophy one.
constexpr double PIXELS_PER_SECOND = 420.0;
constexpr double SLOWER[3] = {1.30, 1.15, 1.0};

int runProvisionalTimes(const std::vector<std::string>& ARGS) {
    if (ARGS.size() != 1) {
        std::fprintf(stderr, "usage: skidloop-tools provisional-times CONTENT_DIR\n");
        return 2;
    }
    const std::filesystem::path content = ARGS[0];
    pugi::xml_document document;
    if (!document.load_file((content / "data.xml").c_str())) {
        std::fprintf(stderr, "provisional-times: cannot read %s\n", (content / "data.xml").c_str());
        return 1;
    }
    std::ostringstream sheet;
    sheet << "# PROVISIONAL target times, written by skidloop-tools provisional-times from the rail lengths; "
             "the "
             "developer tuner's times replace them\n";
    sheet << "track,laps,one trophy,two trophies,three trophies\n";
    for (const auto& track : document.document_element().select_nodes("packs/pack/tracks/track")) {
        const pugi::xml_node node = track.node();
        const int id = node.attribute("id").as_int();
        const int laps = node.attribute("laps").as_int(3);
        std::ifstream in(content / "race" / node.attribute("data").value());
        nlohmann::json layout = nlohmann::json::parse(in, nullptr, false);
        std::vector<std::unique_ptr<Tile>> tiles;
        BezierTool path;
        Matrix world;
        std::string error;
        if (layout.is_discarded() || !TrackParser::parseTrack(layout, tiles, path, world, &error)) {
            std::fprintf(stderr, "provisional-times: track %d: %s\n", id, error.c_str());
            return 1;
        }
        // The rail runs two laps, one on each lane.
        const double lapSeconds = path.distanceTotal() / 2 / PIXELS_PER_SECOND;
        sheet << id << "," << laps;
        for (double factor : SLOWER)
            sheet << "," << static_cast<long>(lapSeconds * laps * factor * 100 + 0.5) * 10;
        sheet << "\n";
    }
    std::ofstream(content / "times.csv", std::ios::binary) << sheet.str();
    if (!std::filesystem::exists(content / "dataAI.csv"))
        std::ofstream(content / "dataAI.csv", std::ios::binary)
            << "# PROVISIONAL: no tuned computer-driver data yet; the developer tuner's lines (one JSON "
               "object "
               "each) replace this file\n";
    return 0;
}

const tools::ToolRegistrar
    registrar("provisional-times", "CONTENT_DIR -> stand-in CONTENT_DIR/times.csv (and an empty dataAI.csv)",
              runProvisionalTimes);

} // namespace
