// skidloop-tools race LAYOUT [options]: races the player's car on a race layout (the level editor's JSON)
// with a scripted throttle, against no one, the computer driver or a ghost, and prints the lap times, the
// crashes, the recorded ghost and a hash of every position, so that two builds can be compared.
#include "race/ToolRace.h"

#include "ToolRegistry.h"
#include "debug.h"
#include "logic/CarAI.h"
#include "logic/CarGhost.h"
#include "logic/GameData.h"
#include "logic/HeadlessRace.h"
#include "logic/LayoutJson.h"
#include "logic/Simulation.h"
#include "model/CarData.h"
#include "model/Model.h"
#include "model/TrackData.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

namespace tools {
namespace {

// Runs a single race from the command line: the arguments become settings, the tuning table and an
// optional seed go into process-wide state, a temporary track is filled with the layout and
// perhaps a ghost, and a simulation built on that track is raced and printed. The table is
// installed before the simulation is built. What was changed globally is put back when runRace
// returns, so several races can follow each other in one process.
const char* USAGE =
    "usage: skidloop-tools race LAYOUT.json [--car ID] [--laps N] [--throttle PATTERN]\n"
    "           [--opponent none|1|2|3|ghost] [--ghost FRAMES] [--table carData.csv] [--max-frames N] "
    "[--seed N] [--log]\n"
    "  PATTERN: hold, off, ON/OFF (e.g. 50/12) or toggle frames (e.g. 0,100,160); default hold\n"
    "  --ghost FRAMES: the record's ghost (e.g. 0,412,431); the opponent becomes that ghost\n"
    "  --seed N: the computer driver's random source, so a race with it can be repeated; default from the "
    "device\n";

// An empty file gives an empty string; nullopt means only that it could not be opened.
std::optional<std::string> readFile(const std::string& PATH) {
    std::ifstream in(PATH, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The whole text must be used up, so "12x" and "+5" fail, as does a number too large for int. "-5"
// passes, which is why the callers check the range themselves.
bool wholeNumber(const std::string& TEXT, int& VALUE) {
    const auto [end, error] = std::from_chars(TEXT.data(), TEXT.data() + TEXT.size(), VALUE);
    return !TEXT.empty() && error == std::errc() && end == TEXT.data() + TEXT.size();
}

// {412, 431} becomes "412,431"; an empty list becomes "-", so its column never goes missing.
std::string joined(const std::vector<int>& LIST) {
    std::string text;
    for (size_t i = 0; i < LIST.size(); ++i)
        text += (i ? "," : "") + std::to_string(LIST[i]);
    return text.empty() ? "-" : text;
}

void printCar(std::ostream& OUT, const std::string& WHO, const HeadlessRace::CarResult& CAR) {
    OUT << WHO << " lapTimes " << joined(CAR.lapTimes) << " crashes " << CAR.crashes << " frames "
        << CAR.frames << " finished " << (CAR.finished ? "yes" : "no") << "\n";
}

} // namespace

// Returns 0 when the player finished, 3 when not, 2 for bad arguments and 1 for a table or layout
// that cannot be used.
int runRace(const std::vector<std::string>& ARGS, std::ostream& OUT, std::ostream& ERR) {
    std::string layoutFile, tableFile = "content/carData.csv", throttle = "hold", opponent = "none";
    std::optional<std::string> ghostText;
    int carId = 1, laps = 3, maxFrames = HeadlessRace::MAX_FRAMES;
    bool log = false;
    std::optional<std::uint64_t> seed;
    for (size_t i = 0; i < ARGS.size(); ++i) {
        const std::string& a = ARGS[i];
        // Takes the next word whatever it looks like and moves i past it. The reference a was
        // bound before, so an error still names the option.
        auto value = [&](std::string& TO) {
            if (i + 1 >= ARGS.size()) return false;
            TO = ARGS[++i];
            return true;
        };
        std::string v;
        int n = 0;
        bool ok = true;
        if (a == "--car")
            ok = value(v) && wholeNumber(v, carId) && carId >= 0;
        else if (a == "--laps")
            ok = value(v) && wholeNumber(v, laps) && laps >= 1;
        else if (a == "--max-frames")
            ok = value(v) && wholeNumber(v, maxFrames) && maxFrames >= 1;
        else if (a == "--throttle")
            ok = value(throttle);
        else if (a == "--opponent")
            ok = value(opponent) && (opponent == "none" || opponent == "1" || opponent == "2" ||
                                     opponent == "3" || opponent == "ghost");
        else if (a == "--ghost")
            ok = value(v), ghostText = v;
        else if (a == "--table")
            ok = value(tableFile);
        else if (a == "--seed") {
            ok = value(v) && wholeNumber(v, n) && n >= 0;
            seed = static_cast<std::uint64_t>(n);
        } else if (a == "--log")
            log = true;
        else if (!a.empty() && a[0] != '-' && layoutFile.empty())
            layoutFile = a;
        else
            ok = false;
        // A second layout name ends up here too, as does a word starting with "-" that is no known
        // option.
        if (!ok) {
            ERR << "race: bad argument \"" << a << "\"\n" << USAGE;
            return 2;
        }
    }
    if (layoutFile.empty()) {
        ERR << USAGE;
        return 2;
    }
    const bool debugWas = Model::DEBUG;
    Model::DEBUG = log;
    // Its destructor runs on every return from here on. Declared before the track and the
    // simulation, it is destroyed after them, so the tuning table is reset only once they are
    // gone.
    struct Restore {
        bool was;
        CarAI::RandomSource source;
        ~Restore() {
            Model::DEBUG = was;
            GameData::reset();
            // Later races in this process draw from the source they had before.
            if (source) CarAI::setRandom(std::move(source));
        }
    } restore{debugWas, seed ? CarAI::randomSource() : CarAI::RandomSource()};
    // Must follow the construction of restore, which would otherwise save the seeded source as the
    // old one.
    if (seed) CarAI::seedRandom(*seed);

    const auto table = readFile(tableFile);
    std::vector<SimCarData> records;
    if (!table || !GameData::parse(*table, records)) {
        ERR << "race: cannot read the tuning table " << tableFile << "\n";
        return 1;
    }
    // Only a warning, and the race goes on. With four records the cars are 0 to 3, so --car 4 gets
    // it. The size must be read before the records are moved away below.
    if (carId >= static_cast<int>(records.size()))
        ERR << "race: the tuning table has no car " << carId << "; it drives with the defaults\n";
    GameData::setData(std::move(records));

    const auto pattern = ThrottlePattern::parse(throttle);
    if (!pattern) {
        ERR << "race: bad throttle pattern \"" << throttle << "\"\n" << USAGE;
        return 2;
    }
    std::string refusal;
    const auto layout = readLayoutFile(layoutFile, &refusal);
    if (!layout) {
        ERR << "race: " << layoutFile << " is refused unread: " << refusal << "\n";
        return 1;
    }

    CarData carData(carId, "car", 100, 0, "", "", "", "SKID|PITCH", "");
    TrackData track(0, std::nullopt, "race", laps, "", "", "", std::nullopt, nullptr, nullptr, &carData,
                    nullptr);
    track.data = *layout;
    if (ghostText) {
        // A malformed list does not stop the race: the track just gets no ghost data.
        if (!CarGhost::parseFrames(*ghostText)) {
            ERR << "race: the ghost \"" << *ghostText << "\" is not a list of frames; the ghost holds the "
                << "throttle all race\n";
        } else {
            track.setGhostData(*ghostText);
        }
        // Overrides --opponent, even when the list was malformed.
        opponent = "ghost";
    }

    std::string error;
    std::unique_ptr<Simulation> sim = Simulation::make(&track, &error);
    if (!sim) {
        ERR << "race: " << layoutFile << " cannot be raced: " << error << "\n";
        return 1;
    }
    sim->useAI(opponent != "none");
    // The option check admits only "1" to "3" besides the words, so the first character gives the
    // number: '2' - '0' is 2. The ghost is passed as 4.
    if (opponent != "none") sim->targetCups(opponent == "ghost" ? 4 : opponent[0] - '0');

    const HeadlessRace::Result result = HeadlessRace::run(*sim, *pattern, maxFrames);
    OUT << "race car " << carId << " laps " << laps << " throttle " << throttle << " opponent " << opponent
        << " frames " << result.frames << "\n";
    printCar(OUT, "player", result.player);
    OUT << "ghost " << joined(result.ghost) << "\n";
    if (result.opponentRaced) printCar(OUT, "opponent", result.opponent);
    char hash[32];
    // Padded to 16 digits, so 0xab prints as 00000000000000ab and outputs compare as plain text.
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(result.positionsHash));
    OUT << "positions " << hash << "\n";
    // No return lies between a successful make and this call, so each simulation built here is
    // destroyed.
    sim->destroy();
    return result.player.finished ? 0 : 3;
}

namespace {
// Constructing this object during static initialisation registers the command.
const ToolRegistrar registrar("race", "race a layout headless: lap times, crashes, ghost",
                              [](const std::vector<std::string>& ARGS) {
                                  return runRace(ARGS, std::cout, std::cerr);
                              });
} // namespace

} // namespace tools
