#include "Measure.h"

#include "logic/CarAI.h"
#include "logic/GameData.h"
#include "logic/HeadlessRace.h"
#include "logic/Simulation.h"
#include "model/CarData.h"
#include "model/TrackData.h"

#include <sched.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace bench {
namespace {

const std::filesystem::path SOURCE =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();

std::string readText(const std::filesystem::path& FILE) {
    std::ifstream in(FILE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whole races on one layout for about a second of wall time; races per minute.
double racesPerMinute(const std::string& LAYOUT, bool OPPONENT) {
    CarData car{1, "ranger", 100, 0, "", "", "", "SKID|PITCH", ""};
    TrackData track{0, std::nullopt, "bench", 3, "", "", "", std::nullopt, nullptr, nullptr, &car, nullptr};
    track.data = LAYOUT;
    std::unique_ptr<Simulation> sim = Simulation::make(&track);
    if (!sim) return -1;
    sim->useAI(OPPONENT);
    if (OPPONENT) sim->targetCups(2);
    const ThrottlePattern throttle = *ThrottlePattern::parse("50/12");
    const auto start = std::chrono::steady_clock::now();
    int races = 0;
    double seconds = 0;
    while (races < 3 || seconds < 1.0) {
        const HeadlessRace::Result result = HeadlessRace::run(*sim, throttle);
        if (!result.player.finished) return -1;
        ++races;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    sim->destroy();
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
        std::printf("%.1f\n%.1f\n", racesPerMinute(layout, false), racesPerMinute(layout, true));
    }
    GameData::reset();
    return 0;
}

double peakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

int raceFrame(bool, std::uint64_t) {
    return 1;
}

int startUp(const std::filesystem::path& BUILD_DIR) {
    const std::filesystem::path game = BUILD_DIR / "skidloop";
    if (!std::filesystem::exists(BUILD_DIR / "assets")) return 1;
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "skidloop-bench-start";
    const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + game.string() +
                                " --start-report --storage " + (home / "storage").string() + " --cache " +
                                (home / "cache").string() + " --desktop " + (home / "desktop").string() +
                                " 2>/dev/null";
    // The first start fills the cache; the second is the one measured.
    double ms = -1, mb = -1;
    for (int run = 0; run < 2; ++run) {
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return 1;
        char line[512];
        while (std::fgets(line, sizeof line, pipe))
            std::sscanf(line, "skidloop: first page drawn after %lf ms, peak resident %lf MB", &ms, &mb);
        pclose(pipe);
    }
    if (ms < 0) return 1;
    std::printf("%.1f\n%.1f\n", ms, mb);
    return 0;
}

} // namespace bench
