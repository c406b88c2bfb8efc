/*
 * Measures how fast races are simulated and how quickly the built game starts. simulation() pins
 * itself to one core, seeds the drivers and loads the car data, which must be in GameData before
 * racesPerMinute() makes a Simulation; each track is then run without and with an opponent.
 * startUp() launches the game as a child process and picks the figures out of its report line.
 * Both print their figures to stdout and return 1 when they cannot get what they need.
 */
#include "Measure.h"

#include "logic/CarAI.h"
#include "logic/GameData.h"
#include "logic/HeadlessRace.h"
#include "logic/Simulation.h"
#include "model/CarData.h"
#include "model/TrackData.h"

#include <sched.h>
#include <time.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace bench {
namespace {

const std::filesystem::path SOURCE = SKIDLOOP_SOURCE_DIR;

// A file that cannot be opened reads as an empty string, which the callers then see as malformed
// JSON or as no lines.
std::string readText(const std::filesystem::path& FILE) {
    std::ifstream in(FILE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the game races on a shipped track: its car and laps (tracks.json) and the computer driver tuned for
// two trophies (dataAI.csv).
struct Shipped {
    // These defaults stand when tracks.json lacks the track or the key.
    int car = 1;
    int laps = 3;
    std::optional<std::string> driver2;
};

// The id holds the pack and the place in it: 203 is pack 2 (203 / 100) and index 3 (203 % 100),
// its fourth track.
Shipped shipped(int ID) {
    Shipped found;
    const nlohmann::json tracks =
        nlohmann::json::parse(readText(SOURCE / "content/tracks.json"), nullptr, false);
    if (tracks.is_object() && tracks.contains("packs"))
        for (const nlohmann::json& pack : tracks["packs"])
            if (pack.value("id", -1) == ID / 100 && pack.contains("tracks") &&
                static_cast<int>(pack["tracks"].size()) > ID % 100) {
                const nlohmann::json& track = pack["tracks"][ID % 100];
                found.car = track.value("car", found.car);
                found.laps = track.value("laps", found.laps);
            }
    // Despite the file's extension each line is parsed as a JSON object of its own. Lines that do
    // not parse are passed over, and the last matching line wins.
    std::istringstream lines(readText(SOURCE / "content/dataAI.csv"));
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json row = nlohmann::json::parse(line, nullptr, false);
        if (row.is_object() && row.value("trackId", -1) == ID && row.value("trophyTarget", 0) == 2)
            found.driver2 = line;
    }
    return found;
}

// Whole races on one shipped track for about a second of the thread's processor time; races per minute.
double racesPerMinute(int ID, const std::string& LAYOUT, bool OPPONENT) {
    const Shipped what = shipped(ID);
    // The track points at this car and the simulation is made from the track, so both are declared
    // before it and outlive it.
    CarData car{what.car, "bench", 100, 0, "", "", "", "SKID|PITCH", ""};
    TrackData track{ID, std::nullopt, "bench", what.laps, "",   "",
                    "", std::nullopt, nullptr, nullptr,   &car, nullptr};
    track.data = LAYOUT;
    track.aiData2 = what.driver2;
    std::unique_ptr<Simulation> sim = Simulation::make(&track);
    if (!sim) return -1;
    sim->useAI(OPPONENT);
    if (OPPONENT) sim->targetCups(2);
    const ThrottlePattern throttle = *ThrottlePattern::parse("50/12");
    // The thread's own clock: a shared core's waits do not count.
    auto cpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
    };
    const double start = cpuSeconds();
    int races = 0;
    double seconds = 0;
    // Both limits must be met: slow races are averaged over at least three, fast ones over at
    // least a second.
    while (races < 3 || seconds < 1.0) {
        const HeadlessRace::Result result = HeadlessRace::run(*sim, throttle);
        // A race the player does not finish gives no usable duration, so the figure becomes -1.
        if (!result.player.finished) return -1;
        ++races;
        seconds = cpuSeconds() - start;
    }
    sim->destroy();
    // Five races in 1.2 seconds give 5 * 60 / 1.2 = 250 a minute.
    return races * 60.0 / seconds;
}

} // namespace

int simulation(std::uint64_t SEED) {
    // One core: stay on the one this process started on.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    CarAI::seedRandom(SEED);
    std::vector<SimCarData> records;
    if (!GameData::parse(readText(SOURCE / "content/carData.csv"), records)) return 1;
    GameData::setData(records);
    for (const char* name : SIM_TRACKS) {
        const std::string layout = readText(SOURCE / "content/race" / (std::string(name) + ".json"));
        // The track id is the number after the first five characters of the name.
        const int id = std::atoi(name + 5);
        std::printf("%.1f\n%.1f\n", racesPerMinute(id, layout, false), racesPerMinute(id, layout, true));
    }
    GameData::reset();
    return 0;
}

int startUp(const std::filesystem::path& BUILD_DIR) {
    const std::filesystem::path game = BUILD_DIR / "skidloop";
    if (!std::filesystem::exists(BUILD_DIR / "assets")) return 1;
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "skidloop-bench-start";
    const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + game.string() +
                                " --start-report --frames 3000 --storage " + (home / "storage").string() +
                                " --cache " + (home / "cache").string() + " --desktop " +
                                (home / "desktop").string() + " 2>/dev/null";
    // The first start fills the cache; the second is the one measured.
    double ms = -1, mb = -1;
    for (int run = 0; run < 2; ++run) {
        // Cleared for each run, so the first start's figures cannot pass for the second's if that
        // one reports nothing.
        ms = mb = -1;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return 1;
        char line[512];
        // Lines that do not match the report's wording leave both values as they are, so other
        // output does no harm.
        while (std::fgets(line, sizeof line, pipe))
            std::sscanf(line, "skidloop: first page drawn after %lf ms, peak resident %lf MB", &ms, &mb);
        // A start that failed, or never drew its page within the frame limit, gives no figure.
        if (pclose(pipe) != 0) return 1;
    }
    // The game can also exit with 0 without having printed its report; ms is then still -1.
    if (ms < 0) return 1;
    std::printf("%.1f\n%.1f\n", ms, mb);
    return 0;
}

} // namespace bench
