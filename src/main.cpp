// The desktop game: one window, the platform pieces the game reaches through Platform, and SkidLoop.
#include "SkidLoop.h"
#include "Version.h"
#include "debug.h"
#include "platform/DesktopHost.h"
#include "platform/ProcessMemory.h"
#include "platform/gpu/GPUContext.h"
#include "platform/raster/Png.h"

#include <pugixml.hpp>

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* USAGE =
    "usage: skidloop [options]\n"
    "  --size WxH          window size in pixels (default 1136x640)\n"
    "  --assets DIR        application folder (default: assets beside the program)\n"
    "  --storage DIR       the player's data (default $XDG_DATA_HOME/skid-loop)\n"
    "  --cache DIR         files the game can make again (default $XDG_CACHE_HOME/skid-loop)\n"
    "  --desktop DIR       where the developer tools save\n"
    "  --platform NAME     win (default), android or ios: tries the device paths\n"
    "  --frames N          ends after N frames\n"
    "  --screenshot PATH   writes the last frame shown as PNG when the game ends\n"
    "  --traces            turns the log on whatever the configuration says\n"
    "  --start-report      prints the time from process start to the first page drawn and the peak\n"
    "                      resident memory, then ends\n"
    "  --version, --help\n";

struct Arguments {
    int width = 1136;
    int height = 640;
    std::string platform = "win";
    // 0 means that no count was given; parseArguments() refuses a typed 0, so the two cannot be
    // confused.
    std::uint64_t frames = 0;
    // Empty means that no picture is wanted, which is why an empty file name is refused on the
    // command line.
    std::string screenshot;
    bool traces = false;
    bool startReport = false;
};

// Milliseconds since the kernel started this process (the loader's work included), at clock-tick resolution.
double msSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text;
    std::getline(stat, text);
    // The program name stands in parentheses and may itself hold blanks or parentheses, so the
    // split into fields begins after the last ")" and the blank behind it.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    // The first field left is number 3 of the line, so the loop ends with field 22 in hand: the
    // start time in clock ticks since boot.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    timespec now{};
    // This clock counts from boot and includes time spent suspended, as the start time does, so
    // the two can be subtracted.
    clock_gettime(CLOCK_BOOTTIME, &now);
    // With 100 ticks a second, a field of 123456 means 1234.56 s after boot; at 1235.06 s the
    // result is 500 ms.
    const double started = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return (static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9 - started) * 1000;
}

bool parseInt(const std::string& TEXT, long long& VALUE) {
    // from_chars accepts neither leading blanks nor a plus sign and reports overflow as an error;
    // comparing with the end refuses trailing characters such as "12px". Negative numbers pass, so
    // the callers check the range themselves.
    const char* end = TEXT.data() + TEXT.size();
    auto [ptr, error] = std::from_chars(TEXT.data(), end, VALUE);
    return error == std::errc() && ptr == end;
}

// "1136x640" (or with the multiplication sign).
bool parseSize(std::string TEXT, int& WIDTH, int& HEIGHT) {
    const std::string times = "\xC3\x97";
    // The multiplication sign takes two bytes in UTF-8 and a plain x one, hence the separate count
    // of bytes to skip.
    std::size_t at = TEXT.find(times);
    std::size_t skip = times.size();
    if (at == std::string::npos) {
        at = TEXT.find_first_of("xX");
        skip = 1;
    }
    if (at == std::string::npos) return false;
    long long w = 0, h = 0;
    // "1136x640" splits at index 4 into "1136" and "640". Only the first separator counts, so
    // "10x20x30" leaves "20x30" as the height and fails.
    if (!parseInt(TEXT.substr(0, at), w) || !parseInt(TEXT.substr(at + skip), h)) return false;
    if (w < 64 || h < 64 || w > 16384 || h > 16384) return false;
    // The results are written only once both numbers have passed, so a refused text leaves the
    // caller's size as it was.
    WIDTH = static_cast<int>(w);
    HEIGHT = static_cast<int>(h);
    return true;
}

// Our own options; the folder options are read by Folders::fromArguments. nullopt: stop with CODE.
std::optional<Arguments> parseArguments(const std::vector<std::string>& ARGS, int& CODE) {
    Arguments result;
    // Reads an option's value from "--size=800x600" or from the argument after "--size". In the
    // second form it moves the index on, so that the main loop does not take the value for an
    // option. "--size=" succeeds with an empty text, which the caller has to judge.
    auto value = [&](std::size_t& I, std::string& OUT) {
        const std::string& arg = ARGS[I];
        const std::size_t equals = arg.find('=');
        if (equals != std::string::npos) {
            OUT = arg.substr(equals + 1);
            return true;
        }
        if (I + 1 >= ARGS.size()) return false;
        OUT = ARGS[++I];
        return true;
    };
    for (std::size_t i = 0; i < ARGS.size(); ++i) {
        const std::string& arg = ARGS[i];
        // Without an equals sign the search gives npos and the name is the whole argument.
        const std::string name = arg.substr(0, arg.find('='));
        std::string text;
        // Arguments are handled from left to right and this returns at once: a bad option before
        // --help ends with code 2, while one after it is never looked at.
        if (name == "--help" || name == "-h") {
            std::cout << USAGE;
            CODE = 0;
            return std::nullopt;
        } else if (name == "--version") {
            std::cout << "skidloop " << skidloopVersion() << "\n";
            CODE = 0;
            return std::nullopt;
        } else if (name == "--start-report") {
            result.startReport = true;
        } else if (name == "--traces") {
            result.traces = true;
        } else if (name == "--assets" || name == "--storage" || name == "--cache" || name == "--desktop") {
            // The folder itself is dropped here. It is read only to step over it and to report a
            // missing one, otherwise a folder given as a separate argument would end up as an
            // unknown option.
            if (!value(i, text)) {
                std::cerr << "skidloop: " << name << " needs a folder\n";
                CODE = 2;
                return std::nullopt;
            }
        } else if (name == "--size") {
            if (!value(i, text) || !parseSize(text, result.width, result.height)) {
                std::cerr << "skidloop: --size wants WIDTHxHEIGHT, each 64 to 16384, e.g. 1136x640\n";
                CODE = 2;
                return std::nullopt;
            }
        } else if (name == "--platform") {
            if (!value(i, text) || (text != "win" && text != "android" && text != "ios")) {
                std::cerr << "skidloop: --platform is win, android or ios\n";
                CODE = 2;
                return std::nullopt;
            }
            result.platform = text;
        } else if (name == "--frames") {
            long long frames = 0;
            if (!value(i, text) || !parseInt(text, frames) || frames < 1) {
                std::cerr << "skidloop: --frames wants a count above 0\n";
                CODE = 2;
                return std::nullopt;
            }
            result.frames = static_cast<std::uint64_t>(frames);
        } else if (name == "--screenshot") {
            if (!value(i, text) || text.empty()) {
                std::cerr << "skidloop: --screenshot needs a file name\n";
                CODE = 2;
                return std::nullopt;
            }
            result.screenshot = text;
        } else {
            std::cerr << "skidloop: unknown option " << arg << "\n" << USAGE;
            CODE = 2;
            return std::nullopt;
        }
    }
    return result;
}

// The embedded configuration, with its traces switch turned on when asked: as a build with traces on, the
// uncaught-error handler is registered too.
std::string configuration(bool TRACES) {
    if (!TRACES) return SkidLoop::ConfigClass;
    pugi::xml_document document;
    // A configuration that cannot be parsed is handed on unchanged, so the switch then has no
    // effect.
    if (!document.load_string(SkidLoop::ConfigClass)) return SkidLoop::ConfigClass;
    pugi::xml_node config = document.child("config");
    if (!config) config = document.append_child("config");
    // Each level is looked up and created only when absent, so the switch is set whether or not
    // the configuration already has these nodes.
    pugi::xml_node debugNode = config.child("debug") ? config.child("debug") : config.append_child("debug");
    pugi::xml_node traces =
        debugNode.child("traces") ? debugNode.child("traces") : debugNode.append_child("traces");
    pugi::xml_attribute enabled =
        traces.attribute("enabled") ? traces.attribute("enabled") : traces.append_attribute("enabled");
    enabled.set_value("true");
    std::ostringstream text;
    document.save(text);
    return text.str();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int code = 0;
    std::optional<Arguments> options = parseArguments(args, code);
    // This is also the normal way out after --help and --version, with code 0.
    if (!options) return code;

    platform::Folders folders = platform::Folders::fromArguments(args, platform::Folders::executableFolder());
    std::error_code missing;
    // With an error code to fill, a folder that cannot be read gives false instead of an
    // exception.
    if (!std::filesystem::is_directory(folders.application, missing)) {
        std::cerr << "skidloop: the application folder " << folders.application
                  << " is missing: build the content first (scripts/play), or name it with --assets DIR\n";
        return 1;
    }

    platform::DesktopRuntime::Options window;
    window.width = options->width;
    window.height = options->height;
    platform::DesktopHost desktop = platform::DesktopHost::open(window, folders);
    if (!desktop.platform) {
        std::cerr << "skidloop: no window could be opened (see the log above; without a display try "
                     "SDL_VIDEODRIVER=offscreen)\n";
        return 1;
    }
    platform::DesktopRuntime& runtime = *desktop.runtime;
    platform::Platform& host = *desktop.platform;

    // Declared outside the game's block because the present callback writes to it by reference and
    // the screenshot is made from it after the game is gone.
    std::optional<platform::RgbaImage> lastFrame;
    {
        // The inner block ends the game's life while the window and the host it refers to still
        // exist, and before the exit code is examined.
        SkidLoop game(host, options->platform, configuration(options->traces));
        if (!options->screenshot.empty()) {
            const std::uint64_t frames = options->frames;
            // With --frames 300, frames are kept once the counter reaches 240. Without a count
            // nobody knows which frame will be the last, so each one shown is read back and
            // replaces the one before.
            game.onPresent = [&lastFrame, &runtime, frames](platform::GPUContext& CONTEXT) {
                // Reading back costs a copy of the frame: keep only the end of a counted run.
                if (frames == 0 || runtime.frameCount() + 60 >= frames) lastFrame = CONTEXT.readBackBuffer();
            };
        }
        if (options->startReport) {
            // With a screenshot asked for too, the picture is the first drawn page the report is about.
            const bool shot = !options->screenshot.empty();
            // This replaces the callback set above, so with both options the screenshot rule for
            // counted runs no longer applies.
            game.onPresent = [&game, &runtime, &lastFrame, shot](platform::GPUContext& CONTEXT) {
                // Presents from before the hand-over are passed by: neither the time nor the
                // picture is taken from them.
                if (game.stage() != SkidLoop::Stage::HANDED_OVER) return;
                if (shot) lastFrame = CONTEXT.readBackBuffer();
                std::printf("skidloop: first page drawn after %.0f ms, peak resident %.1f MB\n",
                            msSinceProcessStart(), platform::peakResidentMegabytes());
                // Flushed so that the line is out before the runtime is told to end.
                std::fflush(stdout);
                runtime.exit();
            };
        }
        runtime.run(options->frames);
        std::cout << "skidloop: " << runtime.frameCount() << " frames, start-up "
                  << SkidLoop::stageName(game.stage()) << "\n";
    }
    // The game ended itself on an error it has already explained.
    if (runtime.exitCode() != 0) return runtime.exitCode();

    if (!options->screenshot.empty()) {
        // The run can end before anything was presented, or the read-back can come out empty; both
        // count as a failed screenshot.
        if (!lastFrame || lastFrame->width <= 0) {
            std::cerr << "skidloop: no frame was shown, no screenshot written\n";
            return 1;
        }
        // The read-back is premultiplied; the game's frames are opaque, so it is the picture as shown.
        std::vector<std::uint8_t> pixels = std::move(lastFrame->pixels);
        // Alpha is the fourth byte of each pixel, at 3, 7, 11 and so on.
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        platform::Bitmap shot =
            platform::Bitmap::fromPixels(lastFrame->width, lastFrame->height, std::move(pixels), false);
        if (!platform::Png::writeFile(options->screenshot, shot)) {
            std::cerr << "skidloop: the screenshot " << options->screenshot << " could not be written\n";
            return 1;
        }
        std::cout << "skidloop: screenshot " << options->screenshot << "\n";
    }
    return 0;
}
