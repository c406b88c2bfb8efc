#include "fuzz/FuzzEntries.h"

#include "Converter.h"
#include "ConverterTranslation.h"
#include "SkidLoop.h"
#include "core/GPUAtlas.h"
#include "core/GPUFont.h"
#include "core/GPUSprite.h"
#include "core/GPUTexture.h"
#include "debug.h"
#include "gamecenter/GCAchievement.h"
#include "gamecenter/GCLeaderboard.h"
#include "gamecenter/GCLocalPlayer.h"
#include "gamecenter/GCPlayer.h"
#include "gamecenter/GCScore.h"
#include "logic/CarAI.h"
#include "logic/CarGhost.h"
#include "logic/GameData.h"
#include "logic/LayoutJson.h"
#include "logic/Simulation.h"
#include "model/CarData.h"
#include "model/Model.h"
#include "model/TrackData.h"
#include "pages/game/TilePlacement.h"
#include "platform/gpu/CompressedTexture.h"
#include "platform/native/NativeValue.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/Png.h"
#include "platform/store/KeyValueStore.h"
#include "translations/Translation.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <unistd.h>

namespace fuzz {
namespace {

std::string text(const std::uint8_t* DATA, std::size_t SIZE) {
    return std::string(reinterpret_cast<const char*>(DATA), SIZE);
}

std::string readFile(const std::filesystem::path& PATH) {
    std::ifstream in(PATH, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& PATH, const std::string& TEXT) {
    std::ofstream(PATH, std::ios::binary | std::ios::trunc) << TEXT;
}

// A folder of this process alone, emptied for every input that needs files, and removed at exit.
std::filesystem::path scratch(const char* NAME) {
    struct Root {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("skidloop-fuzz-" + std::to_string(getpid()));
        ~Root() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Root root;
    const auto folder = root.path / NAME;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    return folder;
}

TrackData raceTrack(CarData* CAR) {
    return TrackData(0, std::nullopt, "race", 3, "", "", "", std::nullopt, nullptr, nullptr, CAR, nullptr);
}

// The car every fuzzed race uses: the shipped records are read once.
struct Race {
    CarData car{1, "car", 100, 0, "", "", "", "SKID|PITCH", ""};
    TrackData track = raceTrack(&car);
};

void loadCarRecords() {
    std::vector<SimCarData> records;
    if (GameData::parse(readFile(SKIDLOOP_SOURCE_DIR "/content/carData.csv"), records))
        GameData::setData(records);
}

// A layout as the level editor writes it gets its library keyed first, as the converter does.
std::optional<std::string> gameLayout(const std::string& TEXT) {
    auto parsed = parseLayout<nlohmann::ordered_json>(TEXT);
    // A refused layout goes on as it is: the race refuses it again on its own.
    if (parsed.is_discarded()) return TEXT;
    if (parsed.is_object() && parsed.contains("library") && parsed["library"].is_array()) {
        auto keyed = Converter::rekeyLayout(std::move(parsed), nullptr);
        if (!keyed) return std::nullopt;
        return keyed->dump();
    }
    return TEXT;
}

// Track 1's race, built once, for the inputs that drive its opponent: each gets a fresh record of the track
// (the driving data and the ghost are read once per record), with its target times.
struct ShippedRace {
    Race race;
    std::string layout;
    std::unique_ptr<Simulation> sim;
    ShippedRace()
        : layout(gameLayout(readFile(SKIDLOOP_SOURCE_DIR "/content/race/track1.json")).value_or("")) {
        race.track.data = layout;
        sim = Simulation::make(&race.track);
    }
    TrackData& renew() {
        race.track = raceTrack(&race.car);
        race.track.data = layout;
        race.track.lapTimes1 = {5700, 10883, 15950, 21217, 26350};
        race.track.lapTimes2 = {5500, 10500, 15400, 20500, 25500};
        race.track.lapTimes3 = {5300, 10100, 14900, 19800, 24700};
        return race.track;
    }
    // As the race page starts a race against target TARGET, then a second and a half of it.
    void run(int TARGET) {
        sim->targetCups(TARGET);
        sim->beginRace();
        for (int frame = 0; frame < 90; ++frame)
            sim->step(false);
    }
};

ShippedRace& shippedRace() {
    static ShippedRace shared;
    return shared;
}

// Native answers come as JSON-like trees; deeper ones than the bridge ever sends are cut off.
platform::native::NativeValue nativeOf(const nlohmann::json& VALUE, int DEPTH) {
    using platform::native::NativeValue;
    if (DEPTH > 16) return NativeValue();
    switch (VALUE.type()) {
    case nlohmann::json::value_t::boolean:
        return NativeValue(VALUE.get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        return NativeValue(VALUE.get<double>());
    case nlohmann::json::value_t::string:
        return NativeValue(VALUE.get<std::string>());
    case nlohmann::json::value_t::array: {
        NativeValue::List list;
        for (const auto& item : VALUE)
            list.push_back(nativeOf(item, DEPTH + 1));
        return NativeValue(std::move(list));
    }
    case nlohmann::json::value_t::object: {
        NativeValue::Object fields;
        for (const auto& [key, item] : VALUE.items())
            fields.emplace_back(key, nativeOf(item, DEPTH + 1));
        return NativeValue::object(std::move(fields));
    }
    default:
        return NativeValue();
    }
}

// What the race page's tile layers read of the race data, without the GPU: every entry of the ground, road
// and object levels placed, and each ramp's second piece looked up.
void placeTiles(const nlohmann::json& RACE) {
    static const auto texture = std::make_shared<GPUTexture>(
        nullptr, std::string("tile"), Utils::Rect{0, 0, 160, 80}, Utils::Rect{0, 0, 160, 80});
    TilePlacement placement(RACE);
    for (int level = 0; level <= 2; ++level)
        placement.visit(
            level, [&](const nlohmann::json& ENTRY, const nlohmann::json& LIB, TilePlacement::Point ORIGIN) {
                GPUSprite* sprite = GPUSprite::getInstance(texture);
                TilePlacement::place(*sprite, LIB, ENTRY, ORIGIN);
                sprite->destroy();
                const std::string id = layoutText(LIB, "id");
                if (level == 1 && (id == "$17" || id == "$18")) placement.library(id + "_fix");
            });
}

} // namespace

void prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    setDebugOutput([](const std::string&) {});
    loadCarRecords();
}

int layout(const std::uint8_t* DATA, std::size_t SIZE) {
    auto layoutText = gameLayout(text(DATA, SIZE));
    if (!layoutText) return 0;
    Race race;
    race.track.data = *layoutText;
    std::string error;
    if (auto sim = Simulation::make(&race.track, &error)) {
        // A few frames over whatever road came out: the geometry of odd pieces is used at once.
        sim->targetCups(1);
        sim->beginRace();
        for (int frame = 0; frame < 30; ++frame)
            sim->step(false);
        placeTiles(sim->raceData());
    }
    return 0;
}

int converter(const std::uint8_t* DATA, std::size_t SIZE) {
    // The export, the times sheet and the driver data, separated by zero bytes.
    const std::string all = text(DATA, SIZE);
    std::string parts[3];
    std::size_t start = 0;
    for (int i = 0; i < 3 && start <= all.size(); ++i) {
        const std::size_t end = i < 2 ? all.find('\0', start) : std::string::npos;
        parts[i] = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const auto folder = scratch("converter");
    writeFile(folder / "data.xml", parts[0]);
    writeFile(folder / "dataAI.csv", parts[2]);
    std::filesystem::create_directory_symlink(SKIDLOOP_SOURCE_DIR "/content/race", folder / "race");
    Converter::DATA_FOLDER = folder.string();
    Converter::TIMES_SOURCE = "times.csv";
    Converter::Done answer;
    Converter::FETCH = [&answer](const std::string&, Converter::Done DONE) { answer = std::move(DONE); };
    {
        Converter tool;
        tool.onLocation(folder / "database.db");
        if (answer) answer(true, parts[1]);
    }
    Converter::resetSettings();
    return 0;
}

int timesSheet(const std::uint8_t* DATA, std::size_t SIZE) {
    for (const auto& [track, line] : Converter::readSheet(text(DATA, SIZE)))
        Converter::lapTargets(line.laps, line.times[0]);
    return 0;
}

int driverData(const std::uint8_t* DATA, std::size_t SIZE) {
    // The one-trophy driver's data, read by the computer driver when its race starts.
    auto& race = shippedRace();
    if (!race.sim) return 0;
    race.renew().aiData1 = text(DATA, SIZE);
    race.run(1);
    return 0;
}

int translationFile(const std::uint8_t* DATA, std::size_t SIZE) {
    const auto file = scratch("translation") / "translation.json";
    writeFile(file, text(DATA, SIZE));
    Translation::FILE_PATH = file.string();
    for (const char* language : {"de", "ja", "ar"})
        Translation::setLanguage(language);
    Translation::reset();
    return 0;
}

int translationSheet(const std::uint8_t* DATA, std::size_t SIZE) {
    // The tool's own path: the sheet arrives, the file is written (or the old one kept), the game reads it.
    static const std::string previous =
        readFile(SKIDLOOP_SOURCE_DIR "/tests/fixtures/fuzz/translation_file/two.json");
    const auto folder = scratch("sheet");
    writeFile(folder / "translation.json", previous);
    const auto source = ConverterTranslation::SOURCE;
    const auto embed = ConverterTranslation::EMBED_FOLDER;
    auto fetch = std::move(ConverterTranslation::FETCH);
    ConverterTranslation::SOURCE = (folder / "sheet.csv").string();
    ConverterTranslation::EMBED_FOLDER = folder.string();
    ConverterTranslation::Done answer;
    ConverterTranslation::FETCH = [&answer](const std::string&, ConverterTranslation::Done DONE) {
        answer = std::move(DONE);
    };
    {
        ConverterTranslation tool;
        tool.run();
        if (answer) answer(true, text(DATA, SIZE));
    }
    ConverterTranslation::SOURCE = source;
    ConverterTranslation::EMBED_FOLDER = embed;
    ConverterTranslation::FETCH = std::move(fetch);
    Translation::FILE_PATH = (folder / "translation.json").string();
    for (const char* language : {"de", "ja", "ar"})
        Translation::setLanguage(language);
    Translation::reset();
    return 0;
}

int atlasXml(const std::uint8_t* DATA, std::size_t SIZE) {
    // The table file's bytes as the atlas's load reads them: a damaged table, or one whose frames lie outside
    // the picture, fails the load.
    GPUAtlas atlas("fuzz", nullptr, std::make_shared<platform::Bitmap>(64, 64));
    atlas.readTable(std::vector<std::uint8_t>(DATA, DATA + SIZE));
    try {
        atlas.load();
    } catch (const std::exception&) {
        // Refusals are raised to the loader, which reports them.
    }
    return 0;
}

int fontXml(const std::uint8_t* DATA, std::size_t SIZE) {
    auto doc = std::make_shared<pugi::xml_document>();
    if (!doc->load_buffer(DATA, SIZE, pugi::parse_default, pugi::encoding_utf8)) return 0;
    auto sheet = std::make_shared<GPUTexture>(nullptr, std::string("font"), Utils::Rect{0, 0, 256, 256},
                                              Utils::Rect{0, 0, 256, 256});
    GPUFont font("fuzz", doc, sheet);
    font.getChar(std::string("A"));
    // Wrapped and shrunk to fit, at whole words and at any character: the layout steps back over a word
    // that does not fit.
    const bool blanksOnly = Translation::BRAKE_ON_WHITELINES_ONLY;
    for (const bool words : {false, true}) {
        Translation::BRAKE_ON_WHITELINES_ONLY = words;
        font.getText(120, 60, std::string("GO GO RACE\nLAP 1 OF 3"), 26, "center", "center", true)->destroy();
        font.getText(120, 40, std::string("BEST 0:12.34"), -1, "right", "top", false, 0, 0, 1)->destroy();
    }
    Translation::BRAKE_ON_WHITELINES_ONLY = blanksOnly;
    font.dispose();
    return 0;
}

int platformConfig(const std::uint8_t* DATA, std::size_t SIZE) {
    SkidLoop::parseConfig(text(DATA, SIZE));
    Model::resetSettings();
    return 0;
}

int settingsStore(const std::uint8_t* DATA, std::size_t SIZE) {
    const auto folder = scratch("store");
    writeFile(folder / "settings.json", text(DATA, SIZE));
    platform::store::KeyValueStore store(folder, "settings");
    // The game's keys, read as the engine reads them, and written as it writes them.
    for (const char* key : {"quality", "mute", "firstRun"})
        if (store.has(key)) store.getInt(key);
    store.setInt("firstRun", 1);
    return 0;
}

int png(const std::uint8_t* DATA, std::size_t SIZE) {
    platform::Png::decode(std::span<const std::uint8_t>(DATA, SIZE));
    return 0;
}

int compressedTexture(const std::uint8_t* DATA, std::size_t SIZE) {
    std::string error;
    auto parsed = platform::CompressedTexture::parse(std::span<const std::uint8_t>(DATA, SIZE), error);
    // Decoding a 4096 square takes long; the decoder is the same for every size.
    if (parsed && parsed->width * parsed->height <= 512 * 512) parsed->decode();
    return 0;
}

int nativeAnswer(const std::uint8_t* DATA, std::size_t SIZE) {
    const auto json = nlohmann::json::parse(text(DATA, SIZE), nullptr, false);
    if (json.is_discarded()) return 0;
    const auto value = nativeOf(json, 0);
    value.toString();
    GCLocalPlayer::fromValue(value);
    GCPlayer::fromValue(value);
    GCPlayer::listFromValue(value);
    GCScore::fromValue(value);
    GCLeaderboard::fromValue(value);
    GCAchievement::fromValue(value);
    GCAchievement::listFromValue(value);
    return 0;
}

int ghost(const std::uint8_t* DATA, std::size_t SIZE) {
    // The record's ghost as the game stores it, raced against; the tools read the same text on their own.
    auto& race = shippedRace();
    if (race.sim) {
        TrackData& track = race.renew();
        track.lapTimes = track.lapTimes1;
        track.setGhostData(text(DATA, SIZE));
        race.run(4);
    }
    CarGhost::parseFrames(text(DATA, SIZE));
    return 0;
}

const std::vector<Target>& targets() {
    static const std::vector<Target> all = {
        {"layout", layout},
        {"converter", converter},
        {"times_sheet", timesSheet},
        {"driver_data", driverData},
        {"translation_file", translationFile},
        {"translation_sheet", translationSheet},
        {"atlas_xml", atlasXml},
        {"font_xml", fontXml},
        {"platform_config", platformConfig},
        {"settings_store", settingsStore},
        {"png", png},
        {"compressed_texture", compressedTexture},
        {"native_answer", nativeAnswer},
        {"ghost", ghost},
    };
    return all;
}

} // namespace fuzz
