// The figures of scripts/bench, side by side in one table. Without arguments it runs every measurement as a
// child process of its own (a fresh GL context each), interleaved and repeated, and prints the medians and
// ratios. With a measurement's arguments it makes that one measurement and prints its number.
//   skidloop_bench_table [--repeat N] [--seed N]
//   skidloop_bench_table sprites N color|alpha [overlapped|finished] [--seed N]
//   skidloop_bench_table race-fake|race-gl|race-2x [--seed N] [--track ID], start, sim [--seed N],
//   race-tracks
#include "Measure.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Works as both parent and child: main reads the options, then either hands over to table or makes
// the one measurement named by the first argument and returns its status. The table side starts
// children through runChild, files their numbers in a map under keys such as
// "color/finished/1000#0", and prints Markdown tables of the medians. A figure of -1 stands for
// failure from median through fixed and ratio, so a broken child spoils its own cells and the rest
// still prints. selfDir has to be set first, since the child programs and the build folder are
// found through it.
std::filesystem::path selfDir;

// Runs COMMAND and gives back the numbers it printed, or an empty list when it failed.
std::vector<double> runChild(const std::string& COMMAND) {
    FILE* pipe = popen((COMMAND + " 2>/dev/null").c_str(), "r");
    std::vector<double> numbers;
    if (!pipe) return numbers;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        char* end = nullptr;
        const double v = std::strtod(line, &end);
        // strtod leaves end at the start of the line when no number opens it, and such a line is
        // skipped.
        if (end != line) numbers.push_back(v);
    }
    // A nonzero exit discards numbers already read, so a child that printed one figure and then
    // failed counts as failed whole.
    if (pclose(pipe) != 0) numbers.clear();
    return numbers;
}

// Takes a copy because it sorts. {3, 1, 2} gives 2 and {4, 1, 2, 3} gives 2.5, the mean of the
// middle two; an empty list gives -1, the failure mark.
double median(std::vector<double> VALUES) {
    if (VALUES.empty()) return -1;
    std::sort(VALUES.begin(), VALUES.end());
    const std::size_t n = VALUES.size();
    return n % 2 ? VALUES[n / 2] : (VALUES[n / 2 - 1] + VALUES[n / 2]) / 2;
}

std::string fixed(double V, int DIGITS = 2) {
    if (V < 0) return "failed";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", DIGITS, V);
    return text;
}

// B is the yardstick: 3 against 2 gives "1.50 x". A failed A, or a B that failed or is zero, gives
// "-" and avoids the division.
std::string ratio(double A, double B) {
    if (A < 0 || B <= 0) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f x", A / B);
    return text;
}

// The sprite figures' kinds, in the order they run and are listed, and the two frame endings.
constexpr const char* SPRITE_KINDS[] = {"sdl-geometry", "sdl-copy", "color", "alpha"};
constexpr const char* ENDINGS[] = {"overlapped", "finished"};

// Filing and lookup both build their keys here; the caller adds "#" and the number's index in the
// child's output.
std::string spriteKey(const char* KIND, const char* ENDING, int COUNT) {
    return std::string(KIND) + "/" + ENDING + "/" + std::to_string(COUNT);
}

// Runs the children first, then prints. A repeat takes 24 sprite runs (3 counts, 2 endings, 4
// kinds), 8 races (2 tracks, 4 targets), start and sim: 34 children, or 102 for three repeats.
int table(int REPEAT, const std::string& SEED) {
    const std::string self = (selfDir / "skidloop_bench_table").string();
    const std::string sdl = (selfDir / "skidloop_bench_sdl").string();
    const int counts[] = {1000, 10000, 50000};
    std::map<std::string, std::vector<double>> runs;
    // With the repeat outermost, the runs of one measurement lie a whole round apart, so a passing
    // slowdown of the machine is less likely to hit them all.
    for (int r = 0; r < REPEAT; ++r) {
        for (int n : counts) {
            for (const char* ending : ENDINGS)
                for (const char* kind : SPRITE_KINDS) {
                    // The prefix picks the program and kind + 4 cuts it off: "sdl-copy" becomes
                    // "skidloop_bench_sdl 1000 copy overlapped", "color" becomes
                    // "skidloop_bench_table sprites 1000 color overlapped".
                    const std::string command = std::strncmp(kind, "sdl-", 4) == 0
                                                    ? sdl + " " + std::to_string(n) + " " + (kind + 4) + " " +
                                                          ending + " --seed " + SEED
                                                    : self + " sprites " + std::to_string(n) + " " + kind +
                                                          " " + ending + " --seed " + SEED;
                    const std::vector<double> v = runChild(command);
                    // A sprite run counts with four numbers or not at all, so the medians of its
                    // figures rest on the same runs.
                    if (v.size() < 4) continue;
                    const std::string key = spriteKey(kind, ending, n);
                    for (std::size_t i = 0; i < 4; ++i)
                        runs[key + "#" + std::to_string(i)].push_back(v[i]);
                }
        }
        for (int track : bench::BUSY_TRACKS)
            for (const char* target : {"race-fake", "race-gl", "race-2x", "race-fake-2x"}) {
                // Gives keys such as "race-gl109#0"; number 0 is the mean processor time a frame,
                // number 1 the peak memory.
                const std::string key = std::string(target) + std::to_string(track);
                const std::vector<double> v =
                    runChild(self + " " + target + " --track " + std::to_string(track) + " --seed " + SEED);
                for (std::size_t i = 0; i < v.size(); ++i)
                    runs[key + "#" + std::to_string(i)].push_back(v[i]);
            }
        for (const char* target : {"start", "sim"}) {
            const std::vector<double> v = runChild(self + " " + target + " --seed " + SEED);
            for (std::size_t i = 0; i < v.size(); ++i)
                runs[std::string(target) + "#" + std::to_string(i)].push_back(v[i]);
        }
    }
    // Looks before indexing, as runs[KEY] would add an empty entry for a key under which nothing
    // was filed.
    auto m = [&](const std::string& KEY) { return runs.count(KEY) ? median(runs[KEY]) : -1.0; };

    for (const char* ending : ENDINGS) {
        const bool overlapped = std::strcmp(ending, "overlapped") == 0;
        std::printf(
            "\nSprite frame, %s (%s), 1136 x 640, moving 32 x 32 sprites of one texture in %d tints, frames "
            "%d "
            "to %d, median of %d interleaved runs; ms a frame: wall clock, in brackets processor time of "
            "all threads; ratios to the better SDL_Renderer yardstick by wall clock\n",
            ending, overlapped ? "present only, as a window's swap" : "glFinish after the present",
            bench::TINTS, bench::FIRST_FRAME, bench::LAST_FRAME, REPEAT);
        std::printf("| sprites | SDL_Renderer, one geometry call | SDL_Renderer, a copy a sprite | ours, "
                    "PROG_COLOR_LIST | ratio | ours, PROG_ALPHA | ratio |%s\n",
                    overlapped ? " main thread asleep in the driver, ms a frame: SDL geometry / SDL copy / "
                                 "colour list / alpha |"
                               : "");
        std::printf("|---|---|---|---|---|---|---|%s\n", overlapped ? "---|" : "");
        for (int n : counts) {
            auto figure = [&](const char* KIND, int INDEX) {
                return m(spriteKey(KIND, ending, n) + "#" + std::to_string(INDEX));
            };
            auto cell = [&](const char* KIND) {
                return fixed(figure(KIND, 0)) + " (" + fixed(figure(KIND, 1), 1) + ")";
            };
            // The better yardstick is the one with the shorter wall-clock frame.
            const double geometry = figure("sdl-geometry", 0), copy = figure("sdl-copy", 0);
            // A failed yardstick is -1 and would win a plain comparison, hence the sign tests:
            // geometry 2.0 with copy 1.5 picks copy, with copy -1 it picks geometry. If both
            // failed, geometry's -1 turns the ratios into "-".
            const char* best = copy > 0 && (geometry < 0 || copy < geometry) ? "sdl-copy" : "sdl-geometry";
            // The bracketed processor-time ratio keeps the yardstick chosen by wall clock, even
            // where the other used less processor time.
            auto ratios = [&](const char* KIND) {
                return ratio(figure(KIND, 0), figure(best, 0)) + " (" +
                       ratio(figure(KIND, 1), figure(best, 1)) + ")";
            };
            // Stays empty for the finished ending, whose heading and separator lack this column
            // too; the three have to agree. It therefore carries its own closing bar.
            std::string asleep;
            if (overlapped) {
                for (const char* kind : SPRITE_KINDS)
                    asleep += (asleep.empty() ? " " : " / ") + fixed(figure(kind, 2));
                asleep += " |";
            }
            std::printf("| %d | %s | %s | %s | %s | %s | %s |%s\n", n, cell("sdl-geometry").c_str(),
                        cell("sdl-copy").c_str(), cell("color").c_str(), ratios("color").c_str(),
                        cell("alpha").c_str(), ratios("alpha").c_str(), asleep.c_str());
        }
    }
    std::printf("\nOther figures (median of %d runs) | value | goal\n|---|---|---|\n", REPEAT);
    // The two busy tracks side by side: "a / b".
    auto both = [&](const char* TARGET, int INDEX, int DIGITS) {
        // A track whose runs failed keeps its place, as in "1.234 / failed", so the values still
        // match the label in tracks.
        std::string text;
        for (int track : bench::BUSY_TRACKS)
            text += (text.empty() ? "" : " / ") +
                    fixed(m(TARGET + std::to_string(track) + "#" + std::to_string(INDEX)), DIGITS);
        return text;
    };
    const std::string tracks =
        "track " + std::to_string(bench::BUSY_TRACKS[0]) + " / " + std::to_string(bench::BUSY_TRACKS[1]);
    std::printf("| race frame, main thread CPU, quality 4, recording context, %s, ms | %s | 1.00 |\n",
                tracks.c_str(), both("race-fake", 0, 3).c_str());
    std::printf("| race frame, main thread CPU, quality 4, llvmpipe, %s, ms | %s | 1.00 |\n", tracks.c_str(),
                both("race-gl", 0, 3).c_str());
    std::printf("| start to the first drawn page, ms | %s | 400 |\n", fixed(m("start#0"), 0).c_str());
    std::printf("| peak resident memory at start, MB | %s | - |\n", fixed(m("start#1"), 1).c_str());
    std::printf("| peak resident memory in a race at 2x, llvmpipe, %s, MB | %s | 250 |\n", tracks.c_str(),
                both("race-2x", 1, 1).c_str());
    std::printf("| the same on the recording context (no driver; it keeps each texture as handed to it: "
                "RGBA8, a packed atlas as its 16-bit words), %s, MB | %s | 120 |\n",
                tracks.c_str(), both("race-fake-2x", 1, 1).c_str());
    std::printf("| the same at 1x (1136 x 640), llvmpipe, %s, MB | %s | - |\n", tracks.c_str(),
                both("race-gl", 1, 1).c_str());
    for (int i = 0; i < 3; ++i) {
        // The sim numbers are read in pairs, alone then with an opponent: for i = 1 these are
        // sim#2 and sim#3.
        const double solo = m("sim#" + std::to_string(i * 2)), duo = m("sim#" + std::to_string(i * 2 + 1));
        std::printf("| races per minute, %s, alone / with an opponent | %s / %s | - |\n",
                    bench::SIM_TRACKS[i], fixed(solo, 0).c_str(), fixed(duo, 0).c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    selfDir = std::filesystem::absolute(argv[0]).parent_path();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string seed = "1";
    int repeat = 3;
    std::uint64_t seedValue = 1;
    int track = bench::BUSY_TRACKS[0];
    // Options are read before the mode is chosen, so they may follow a measurement's own
    // arguments. Other words are passed over here, and the last of a repeated option wins.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--seed" && args[i] != "--repeat" && args[i] != "--track") continue;
        std::uint64_t value = 0;
        // Checked whole: the seed goes into the children's command lines.
        if (i + 1 >= args.size() || !bench::parseCount(args[i + 1].c_str(), value) ||
            (args[i] == "--repeat" && (value < 1 || value > 100)) ||
            (args[i] == "--track" && value > 100000)) {
            std::fprintf(stderr, "usage: skidloop_bench_table [--repeat N] [--seed N]\n");
            return 2;
        }
        // The number serves a measurement in this process, the text the children; rebuilding the
        // text from the number puts plain digits on their command lines.
        if (args[i] == "--seed")
            seed = std::to_string(seedValue = value);
        else if (args[i] == "--track")
            track = static_cast<int>(value);
        else
            repeat = static_cast<int>(value);
    }
    // An option in first place, as in "--repeat 5", still means the table. Past this line args[0]
    // exists.
    if (args.empty() || args[0].rfind("--", 0) == 0) return table(repeat, seed);
    std::uint64_t sprites = 0;
    bench::Ending ending = bench::Ending::OVERLAPPED;
    // The fourth word may be missing or already be --seed, and the ending then stays OVERLAPPED. A
    // bad count, kind or ending falls through to the usage text.
    if (args[0] == "sprites" && args.size() >= 3 && bench::parseCount(args[1].c_str(), sprites) &&
        sprites <= 1000000 && (args[2] == "color" || args[2] == "alpha") &&
        (args.size() < 4 || args[3] == "--seed" || bench::parseEnding(args[3].c_str(), ending)))
        return bench::spriteFrame(static_cast<int>(sprites), args[2] == "color", ending, seedValue);
    // The two flags are the OpenGL driver and the 2x assets, in that order.
    if (args[0] == "race-fake") return bench::raceFrame(selfDir, track, false, false, seedValue);
    if (args[0] == "race-gl") return bench::raceFrame(selfDir, track, true, false, seedValue);
    if (args[0] == "race-fake-2x") return bench::raceFrame(selfDir, track, false, true, seedValue);
    if (args[0] == "race-2x") return bench::raceFrame(selfDir, track, true, true, seedValue);
    if (args[0] == "race-tracks") return bench::raceTracks(selfDir);
    if (args[0] == "start") return bench::startUp(selfDir);
    if (args[0] == "sim") return bench::simulation(seedValue);
    std::fprintf(stderr, "usage: skidloop_bench_table [--repeat N] [--seed N]\n");
    return 2;
}
