// skidloop-tools tune / times / tune-content / check-drivers: the computer driver's tuner run without a
// screen on the demo tracks, each raced with its own car.
#include "race/ToolTune.h"

#include "race/ToolDifficulty.h"

#include "Converter.h"
#include "ToolRegistry.h"
#include "debug.h"
#include "logic/CarAITuner.h"
#include "logic/GameData.h"
#include "logic/HeadlessRace.h"
#include "logic/LayoutJson.h"
#include "logic/SimCar.h"
#include "logic/Simulation.h"
#include "model/Model.h"
#include "utils/Rounding.h"
#include "utils/UtilsString.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

namespace tools {

// Nothing comes back only when the file cannot be opened; an empty file gives an empty string, so
// callers can tell the two apart. The binary mode keeps line ends as they are in the file, which
// is why the line readers below strip a trailing carriage return themselves.
std::optional<std::string> readContentFile(const std::filesystem::path& PATH) {
    std::ifstream in(PATH, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// True only when the whole text is one number: "12" passes, while "", "12x", " 12" and "+12" do
// not. A minus sign is accepted, so callers that need a range test it afterwards. VALUE may be
// written even when the answer is false ("12x" leaves 12 in it), so it counts only after a true
// result.
bool wholeNumber(const std::string& TEXT, long long& VALUE) {
    const auto [end, error] = std::from_chars(TEXT.data(), TEXT.data() + TEXT.size(), VALUE);
    return !TEXT.empty() && error == std::errc() && end == TEXT.data() + TEXT.size();
}

// Common options: --seconds S, --seed N, --times FILE, --out DIR; the rest are positional.
struct Options {
    // The arguments that do not start with a dash, in their order. Each command checks their count
    // itself.
    std::vector<std::string> positional;
    double seconds = 0;
    // Unset leaves the random generator as it is in tune and times; tune-content takes 1 instead,
    // so that its runs get fixed seeds.
    std::optional<std::uint64_t> seed;
    // A sheet to read in place of the content folder's times.csv. tune-content passes its
    // temporary aim sheet to the tune runs this way.
    std::optional<std::string> times;
    std::string out = ".";
    // How many child processes runParallel keeps going at once; readOptions refuses values below
    // 1.
    int jobs = 8;
    double timesSeconds = 10;
    bool log = false;
    // Unset keeps the tuner's own modifiers; runTune swaps a given one in for the length of one
    // tuning.
    std::optional<double> powerMod, angleOffMod;
    // tune-content: the tracks to tune again (their layouts changed); none: all.
    std::vector<int> only;
};
// Walks the arguments once, filling O as it goes. An unknown option, an option without its value
// or a number out of range all fall through to the last branch and give false, which the commands
// answer with their usage line. O may be half filled by then.
bool readOptions(const std::vector<std::string>& ARGS, Options& O) {
    for (size_t i = 0; i < ARGS.size(); ++i) {
        const std::string& a = ARGS[i];
        const bool hasValue = i + 1 < ARGS.size();
        long long n = 0;
        // The value is taken whatever it starts with, so "--power-mod -30" works although a lone
        // "-30" would be refused as an unknown option. Advancing i here keeps the value from being
        // read again as a positional argument.
        if (a == "--seconds" && hasValue)
            O.seconds = std::atof(ARGS[++i].c_str());
        else if (a == "--times-seconds" && hasValue)
            O.timesSeconds = std::atof(ARGS[++i].c_str());
        else if (a == "--seed" && hasValue && wholeNumber(ARGS[i + 1], n) && n >= 0)
            O.seed = static_cast<std::uint64_t>(n), ++i;
        else if (a == "--jobs" && hasValue && wholeNumber(ARGS[i + 1], n) && n >= 1)
            O.jobs = static_cast<int>(n), ++i;
        else if (a == "--times" && hasValue)
            O.times = ARGS[++i];
        else if (a == "--out" && hasValue)
            O.out = ARGS[++i];
        else if (a == "--log")
            O.log = true;
        else if (a == "--only" && hasValue) {
            // A list such as "12,15" gives the ids 12 and 15; a piece that is not a whole number
            // is left out without an error.
            std::istringstream list(ARGS[++i]);
            for (std::string id; std::getline(list, id, ',');)
                if (wholeNumber(id, n)) O.only.push_back(static_cast<int>(n));
        } else if (a == "--power-mod" && hasValue)
            O.powerMod = std::atof(ARGS[++i].c_str());
        else if (a == "--angle-off-mod" && hasValue)
            O.angleOffMod = std::atof(ARGS[++i].c_str());
        else if (!a.empty() && a[0] != '-')
            O.positional.push_back(a);
        else
            return false;
    }
    return true;
}

// The pointer leads into TRACKS itself, so it holds only while the vector does not grow or move;
// the commands look tracks up after loadContent has filled it. With a repeated id the first track
// is found.
ContentTrack* findTrack(std::vector<ContentTrack>& TRACKS, int ID) {
    for (auto& t : TRACKS)
        if (t.id == ID) return &t;
    return nullptr;
}

// Sets the debug output for one command and, on every way out of it, puts the flag back and clears
// the tuning table that loadContent installed. It has to be made before loadContent is called, so
// that a failed load is cleaned up too.
struct Quiet {
    // Member initializers run before the constructor's body, so this holds the flag as it was
    // before the body overwrites it.
    bool was = Model::DEBUG;
    explicit Quiet(bool LOG) { Model::DEBUG = LOG; }
    ~Quiet() {
        Model::DEBUG = was;
        GameData::reset();
    }
};

// Tunes TRACK for TARGET (trophy time from its lap targets; none: the fastest race) and returns the result.
CarAITuner::Outcome tuneTrack(TrackData& TRACK, int TARGET, double SECONDS, std::string& ERROR) {
    // When no simulation can be made, the empty outcome has no result and ERROR carries the
    // reason. A simulation that was made but found nothing leaves ERROR empty, and runTune uses
    // that to choose its message.
    std::unique_ptr<Simulation> sim = Simulation::make(&TRACK, &ERROR);
    if (!sim) return {};
    CarAITuner::Outcome outcome = CarAITuner::run(*sim, TARGET, SECONDS);
    sim->destroy();
    return outcome;
}

} // namespace

// Reads lines of exactly five whole numbers: track id, laps, then the times for one, two and three
// trophies in ms. "12,3,28000,23000,20600" becomes track 12 with 3 laps and those times. Any other
// line is skipped without a message, and a later line of the same track replaces an earlier one.
std::map<int, SheetLine> readSheet(const std::string& TEXT) {
    std::map<int, SheetLine> out;
    std::istringstream in(TEXT);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<long long> numbers;
        std::istringstream fields(line);
        std::string field;
        bool ok = true;
        while (std::getline(fields, field, ',')) {
            long long n = 0;
            // Once a field has failed, ok stays false for the whole line; the number is still
            // added, so the count remains that of the fields.
            ok = ok && wholeNumber(field, n);
            numbers.push_back(n);
        }
        if (!ok || numbers.size() != 5) continue;
        SheetLine s;
        s.laps = static_cast<int>(numbers[1]);
        for (int k = 0; k < 3; ++k)
            s.times[k] = static_cast<int>(numbers[static_cast<size_t>(k) + 2]);
        out[static_cast<int>(numbers[0])] = s;
    }
    return out;
}

// Returns a copy of the sheet in which each target with a driver has the time that driver finishes
// in, taken from the last entry of its lapTimes. Those entries count from the start of the race,
// so "9000,18100,27250" gives 27250. Targets without a usable driver line keep the sheet's time.
std::map<int, SheetLine> gameSheet(std::map<int, SheetLine> SHEET, const std::string& DRIVERS) {
    std::istringstream lines(DRIVERS);
    for (std::string line; std::getline(lines, line);) {
        // Parsing without exceptions turns a comment line or broken JSON into a value that is no
        // object, so the next line skips it.
        const auto object = nlohmann::json::parse(line, nullptr, false);
        if (!object.is_object()) continue;
        const auto s = SHEET.find(object.value("trackId", -1));
        const int k = object.value("trophyTarget", 0);
        const auto laps = object.find("lapTimes");
        if (s == SHEET.end() || k < 1 || k > 3 || laps == object.end() || !laps->is_string()) continue;
        const std::string text = laps->get<std::string>();
        long long last = 0;
        // Without a comma rfind gives npos, and npos + 1 wraps to 0, so the single time of a
        // one-lap race is read whole.
        if (wholeNumber(text.substr(text.rfind(',') + 1), last) && last > 0)
            s->second.times[k - 1] = static_cast<int>(last);
    }
    return SHEET;
}

// Installs the tuning table, then builds a car and a track with its layout for every track in
// data.xml. It stops at the first bad one with ERROR set; the table and the tracks added so far
// stay, so a caller must drop TRACKS after false.
bool loadContent(const std::filesystem::path& CONTENT, std::vector<ContentTrack>& TRACKS,
                 std::string& ERROR) {
    const auto table = readContentFile(CONTENT / "carData.csv");
    std::vector<SimCarData> records;
    if (!table || !GameData::parse(*table, records)) {
        ERROR = "cannot read the tuning table " + (CONTENT / "carData.csv").string();
        return false;
    }
    GameData::setData(std::move(records));
    pugi::xml_document document;
    if (!document.load_file((CONTENT / "data.xml").c_str())) {
        ERROR = "cannot read " + (CONTENT / "data.xml").string();
        return false;
    }
    for (const auto& node : document.document_element().select_nodes("packs/pack/tracks/track")) {
        const pugi::xml_node n = node.node();
        ContentTrack t;
        t.id = n.attribute("id").as_int();
        // A missing laps attribute becomes 0, which the check below refuses. Later code divides by
        // the lap count and takes the last lap of a full race, so at least one lap must be certain
        // from here on.
        t.laps = n.attribute("laps").as_int(0);
        t.carId = n.attribute("carId").as_int();
        const std::string file = n.attribute("data").value();
        // The export names a file of the race folder, as the converter takes it.
        if (!Converter::safeRaceFileName(file)) {
            ERROR = "track " + std::to_string(t.id) + ": refused race file name \"" + file + "\"";
            return false;
        }
        const auto layout = readLayoutFile(CONTENT / "race" / file);
        if (!layout || t.laps < 1) {
            ERROR = "track " + std::to_string(t.id) + ": no layout " + n.attribute("data").value() +
                    " or no laps";
            return false;
        }
        // The track keeps a plain pointer to this car, so both must live equally long. The car
        // sits on the heap, so moving t into TRACKS leaves that pointer valid.
        t.car = std::make_unique<CarData>(t.carId, "car", 100, 0, "", "", "", "", "");
        t.track = std::make_unique<TrackData>(t.id, std::nullopt, n.attribute("name").value(), t.laps, "", "",
                                              "", std::nullopt, nullptr, nullptr, t.car.get(), nullptr);
        t.track->data = *layout;
        TRACKS.push_back(std::move(t));
    }
    return true;
}

// Spreads each trophy time evenly over the laps as running totals from the start: 20000 ms over 3
// laps gives 6667, 13333 and 20000. The last entry is the trophy time itself. The lists are
// emptied first, so a second call replaces the targets.
void setTargetTimes(TrackData& TRACK, const int (&TIMES)[3]) {
    std::vector<int>* lists[3] = {&TRACK.lapTimes1, &TRACK.lapTimes2, &TRACK.lapTimes3};
    for (int k = 0; k < 3; ++k) {
        lists[k]->clear();
        for (int l = 1; l <= TRACK.laps; ++l)
            lists[k]->push_back(roundToInt32(static_cast<double>(l) * TIMES[k] / TRACK.laps));
    }
}

void timesFromFastest(int FASTEST, int HOLD, int RHYTHM, bool HOLD_MAY_WIN_ONE, int (&TIMES)[3],
                      int CRASH_COST, bool HOLD_WINS_ONE) {
    // Three trophies ask for a race close to the best our search finds, and faster than any fixed rhythm;
    // one trophy forgives a beginner's crash or two, but never the button held all race (on the first
    // tracks, only the second trophy is out of its reach).
    constexpr double SLOWER[3] = {1.40, 1.15, 1.03};
    // The factors put a target a little under a given race: 3 % under the held button and 1 %
    // under the best rhythm.
    constexpr double BELOW_HOLD = 0.97, BELOW_RHYTHM = 0.99;
    // Rounds to the nearest ten ms.
    auto tens = [](double MS) { return roundToInt32(MS / 10) * 10; };
    // The first guess from the fastest race alone: 20000 ms gives 28000, 23000 and 20600. The
    // limits that follow move these times, and a later one may override an earlier one, so their
    // order matters.
    for (int k = 0; k < 3; ++k)
        TIMES[k] = tens(FASTEST * SLOWER[k]);
    // The cast drops the last digit instead of rounding, so the time cannot end up above the
    // rhythm's bound: a rhythm of 20500 ms gives 20290. A rhythm time of 0 means there is none to
    // stay under; without the test it would pull the target to 0.
    if (RHYTHM > 0) TIMES[2] = std::min(TIMES[2], static_cast<int>(RHYTHM * BELOW_RHYTHM / 10) * 10);
    // No target may ask for more than the fastest race found, even when the rhythm came close to
    // it. The whole division rounds up to tens, so 20003 gives 20010 and not 20000.
    TIMES[2] = std::max(TIMES[2], (FASTEST + 9) / 10 * 10);
    // A couple of crashes forgiven: the one-trophy time moves up where the factor leaves too little room.
    TIMES[0] = std::max(TIMES[0], (oneTrophyFloor(FASTEST, CRASH_COST) + 9) / 10 * 10);
    // A held race of 24000 ms gives 23280. A very long time, as tune-content passes for a race
    // that did not finish, sets no real limit.
    const int underHold = tens(HOLD * BELOW_HOLD);
    if (HOLD_MAY_WIN_ONE) {
        // Here holding the button may earn one trophy but not two, so only the two-trophy time is
        // pressed under it.
        TIMES[1] = std::min(TIMES[1], underHold);
    } else {
        // Here holding must earn nothing, so the one-trophy time itself goes under it.
        TIMES[0] = std::min(TIMES[0], underHold);
        // Lowering the one-trophy time can bring it close to the two-trophy time, so that one
        // moves to the middle at the latest. With 23280 for one trophy and 20600 for three, the
        // two-trophy time falls from 23000 to 21940.
        TIMES[1] = std::min(TIMES[1], tens((TIMES[0] + TIMES[2]) / 2.0));
    }
    if (HOLD_WINS_ONE)
        TIMES[0] = std::max(TIMES[0], static_cast<int>(std::ceil(HOLD * FIRST_RACE_ABOVE_HOLD / 10)) * 10);
    // Falling from one trophy to three, whatever the hold race left.
    TIMES[1] = std::max(TIMES[1], TIMES[2] + 10);
    // Works upwards from the three-trophy time, which is final by now, so each time ends at least
    // 10 ms above the next harder one. If the held race had pressed the one-trophy time to 20000
    // while three trophies stood at 20600, the result would be 20620, 20610 and 20600.
    TIMES[0] = std::max(TIMES[0], TIMES[1] + 10);
}

// How far TIME lies outside the window from TARGET - FOUND_MS to TARGET, both ends included; 0
// inside it. A driver 30 ms too slow misses by 30, one that is FOUND_MS + 20 ms too fast misses by
// 20.
int driverMiss(int TIME, int TARGET) {
    if (TIME > TARGET) return TIME - TARGET;
    return std::max(0, TARGET - CarAI::FOUND_MS - TIME);
}

// Lets the computer driver for TARGET trophies race alone and returns its lap times, counted from
// the start. The track must already hold the driver's data. An empty list means that no simulation
// could be made, and CRASHES is then left untouched.
std::vector<int> raceDriver(TrackData& TRACK, int TARGET, int* CRASHES) {
    std::string error;
    std::unique_ptr<Simulation> sim = Simulation::make(&TRACK, &error);
    if (!sim) return {};
    sim->useAI(true);
    sim->targetCups(TARGET);
    // Only the opponent's laps are passed on. The listener holds sim by reference, so it is
    // removed below before the simulation is torn down.
    auto listener = sim->signalLap.add([&sim](SimCar* CAR) {
        if (CAR == sim->carOpp.get()) HeadlessRace::onLap(*sim, CAR);
    });
    // The frame limit ends the race of a driver that never gets home; the list then has fewer laps
    // than the track.
    CarAITuner::raceOpponent(*sim, HeadlessRace::MAX_FRAMES);
    // Copied out here because the car belongs to the simulation, which is destroyed before the
    // return.
    std::vector<int> laps = sim->carOpp->lapTimes;
    if (CRASHES) *CRASHES = sim->carOpp->crashes;
    sim->signalLap.remove(listener);
    sim->endRace();
    sim->destroy();
    return laps;
}

// Tunes one driver and writes its data to OUT, with every message going to ERR. tune-content runs
// this command as a child process and parses what it prints, so nothing else may go to OUT.
// Returns 2 for wrong arguments, 1 for a failure and 0 for a result, even one that missed its
// target.
int runTune(const std::vector<std::string>& ARGS, std::ostream& OUT, std::ostream& ERR) {
    Options o;
    long long trackId = 0, target = 0;
    if (!readOptions(ARGS, o) || o.positional.size() != 3 || !wholeNumber(o.positional[1], trackId) ||
        !wholeNumber(o.positional[2], target) || target < 1 || target > 3) {
        ERR << "usage: skidloop-tools tune CONTENT_DIR TRACK_ID TARGET(1-3) [--times SHEET] [--seconds S] "
               "[--seed N] [--out DIR] [--power-mod P] [--angle-off-mod A] [--log]\n";
        return 2;
    }
    Quiet quiet(o.log);
    if (o.seed) CarAI::seedRandom(*o.seed);
    std::vector<ContentTrack> tracks;
    std::string error;
    if (!loadContent(o.positional[0], tracks, error)) {
        ERR << "tune: " << error << "\n";
        return 1;
    }
    ContentTrack* t = findTrack(tracks, static_cast<int>(trackId));
    // A sheet that cannot be read counts as an empty one and ends in the same error as a track
    // without a line.
    const auto sheetText = readContentFile(o.times ? std::filesystem::path(*o.times)
                                                   : std::filesystem::path(o.positional[0]) / "times.csv");
    const auto sheet = sheetText ? readSheet(*sheetText) : std::map<int, SheetLine>{};
    const auto line = t ? sheet.find(t->id) : sheet.end();
    if (!t || line == sheet.end()) {
        ERR << "tune: track " << trackId << " is not in the export or has no line in the sheet\n";
        return 1;
    }
    // A different lap count is only reported: setTargetTimes spreads the sheet's full time over
    // the export's laps.
    if (line->second.laps != t->laps)
        ERR << "tune: the sheet gives track " << t->id << " " << line->second.laps << " laps, the export "
            << t->laps << "; the export's count is raced\n";
    setTargetTimes(*t->track, line->second.times);
    // The form with an error code does not throw; a folder that already exists is no error.
    std::error_code made;
    std::filesystem::create_directories(o.out, made);
    CarAI::OUTPUT_FOLDER = o.out;
    // The modifiers are shared by the whole process, so their old values are kept and put back
    // right after the tuning, before any of the returns below.
    const double powerWas = CarAI::TUNER_POWER_MOD, angleWas = CarAI::TUNER_ANGLE_OFF_MOD;
    CarAI::TUNER_POWER_MOD = o.powerMod.value_or(powerWas);
    CarAI::TUNER_ANGLE_OFF_MOD = o.angleOffMod.value_or(angleWas);
    const auto outcome = tuneTrack(*t->track, static_cast<int>(target), o.seconds, error);
    CarAI::TUNER_POWER_MOD = powerWas, CarAI::TUNER_ANGLE_OFF_MOD = angleWas;
    CarAI::OUTPUT_FOLDER.clear();
    if (!outcome.result) {
        ERR << "tune: track " << t->id << ": " << (error.empty() ? "no result" : error) << "\n";
        return 1;
    }
    // The last figure is the driven time less the trophy time: above 0 the driver is slower than
    // its target, below 0 faster.
    ERR << "tune: track " << t->id << " target " << target << (outcome.found ? " found" : " best")
        << " after " << outcome.races << " races, " << outcome.result->time - outcome.result->trophyTime
        << " ms off\n";
    OUT << outcome.result->dump() << "\n";
    return 0;
}

// Looks for the fastest race of one track and prints it as "id,laps,ms", the form in which
// tune-content reads fastest.csv.
int runTimes(const std::vector<std::string>& ARGS, std::ostream& OUT, std::ostream& ERR) {
    Options o;
    long long trackId = 0;
    if (!readOptions(ARGS, o) || o.positional.size() != 2 || !wholeNumber(o.positional[1], trackId)) {
        ERR << "usage: skidloop-tools times CONTENT_DIR TRACK_ID [--seconds S] [--seed N] [--out DIR] "
               "[--log]\n";
        return 2;
    }
    Quiet quiet(o.log);
    if (o.seed) CarAI::seedRandom(*o.seed);
    std::vector<ContentTrack> tracks;
    std::string error;
    if (!loadContent(o.positional[0], tracks, error)) {
        ERR << "times: " << error << "\n";
        return 1;
    }
    ContentTrack* t = findTrack(tracks, static_cast<int>(trackId));
    if (!t) {
        ERR << "times: no track " << trackId << " in the export\n";
        return 1;
    }
    std::error_code made;
    std::filesystem::create_directories(o.out, made);
    CarAI::OUTPUT_FOLDER = o.out;
    // Without target times the tuner's distance is the race time itself: it looks for the fastest race,
    // with the lengths of the three-trophy driver to start from.
    const auto outcome = tuneTrack(*t->track, 3, o.seconds, error);
    CarAI::OUTPUT_FOLDER.clear();
    // A race cut short has fewer lap times than the track has laps, and its time would pass for a
    // very fast race, so only a full list counts.
    if (!outcome.result || static_cast<int>(outcome.result->lapTimes.size()) != t->laps) {
        ERR << "times: track " << t->id << ": no whole race found " << error << "\n";
        return 1;
    }
    OUT << t->id << "," << t->laps << "," << outcome.result->time << "\n";
    return 0;
}

// Races every stored driver again and compares it with its own listed laps and with the sheet.
// Content that cannot be read ends the run at once, while faults in the tracks are counted, so one
// run names them all.
int runCheckDrivers(const std::vector<std::string>& ARGS, std::ostream& OUT, std::ostream& ERR) {
    Options o;
    if (!readOptions(ARGS, o) || o.positional.size() != 1) {
        ERR << "usage: skidloop-tools check-drivers CONTENT_DIR [--log]\n";
        return 2;
    }
    Quiet quiet(o.log);
    const std::filesystem::path content = o.positional[0];
    std::vector<ContentTrack> tracks;
    std::string error;
    if (!loadContent(content, tracks, error)) {
        ERR << "check-drivers: " << error << "\n";
        return 1;
    }
    const auto sheetText = readContentFile(content / "times.csv");
    const auto driversText = readContentFile(content / "dataAI.csv");
    if (!sheetText || !driversText) {
        ERR << "check-drivers: cannot read times.csv or dataAI.csv in " << content << "\n";
        return 1;
    }
    const auto sheet = readSheet(*sheetText);
    // Keyed by track id and trophies. The whole line is kept as text, since that is what the track
    // takes as its driver's data; a repeated driver replaces the earlier one.
    std::map<std::pair<int, int>, std::string> drivers;
    std::istringstream lines(*driversText);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto object = nlohmann::json::parse(line, nullptr, false);
        // Stricter than readSheet: a line that is not a driver ends the check instead of being
        // skipped.
        if (!object.is_object() || !object.contains("trackId") || !object.contains("trophyTarget")) {
            ERR << "check-drivers: not a driver line: " << line << "\n";
            return 1;
        }
        drivers[{object["trackId"].get<int>(), object["trophyTarget"].get<int>()}] = line;
    }
    int faults = 0;
    // Reports and counts one fault without stopping the loop.
    auto fault = [&](const std::string& TEXT) {
        ERR << "check-drivers: " << TEXT << "\n";
        ++faults;
    };
    for (ContentTrack& t : tracks) {
        const std::string name = "track " + std::to_string(t.id);
        const auto s = sheet.find(t.id);
        if (s == sheet.end()) {
            fault(name + " has no line in times.csv");
            continue;
        }
        if (s->second.laps != t.laps) fault(name + ": the sheet's laps differ from the export's");
        if (!(s->second.times[0] > s->second.times[1] && s->second.times[1] > s->second.times[2]))
            fault(name + ": the times do not fall from one trophy to three");
        setTargetTimes(*t.track, s->second.times);
        for (int k = 1; k <= 3; ++k) {
            const auto d = drivers.find({t.id, k});
            if (d == drivers.end()) {
                fault(name + " has no driver for " + std::to_string(k) + " trophies");
                continue;
            }
            const auto object = nlohmann::json::parse(d->second);
            const std::string listed = object.value("lapTimes", "");
            // Trophies run from 1 to 3 and the array from 0 to 2. The driver's data has to be in
            // the track before raceDriver is called.
            std::optional<std::string>* texts[3] = {&t.track->aiData1, &t.track->aiData2, &t.track->aiData3};
            *texts[k - 1] = d->second;
            const std::vector<int> laps = raceDriver(*t.track, k);
            // Joins the raced laps in the form of the data's own lapTimes, such as
            // "9000,18100,27250", so that two texts can be compared and a difference of a single
            // ms shows.
            std::string raced;
            for (size_t i = 0; i < laps.size(); ++i)
                raced += (i ? "," : "") + std::to_string(laps[i]);
            // The lap count is tested first because the last branch reads the final lap:
            // loadContent lets no track with fewer than one lap through, so a matching count means
            // the list is not empty. Only the first fault of a driver is reported. The time may
            // lie FOUND_MS to either side of the target.
            if (static_cast<int>(laps.size()) != t.laps)
                fault(name + " target " + std::to_string(k) + ": raced " + std::to_string(laps.size()) +
                      " laps of " + std::to_string(t.laps));
            else if (raced != listed)
                fault(name + " target " + std::to_string(k) + ": races " + raced + ", its data lists " +
                      listed);
            else if (std::abs(laps.back() - s->second.times[k - 1]) > CarAI::FOUND_MS)
                fault(name + " target " + std::to_string(k) + ": " + std::to_string(laps.back()) +
                      " ms against a target of " + std::to_string(s->second.times[k - 1]));
        }
    }
    OUT << "check-drivers: " << tracks.size() << " tracks, " << faults << " faults\n";
    return faults ? 1 : 0;
}

// Runs each command as a child process of this same program, at most JOBS at a time, and returns
// what each printed at the index of its command, whatever order they finish in. A command that
// could not start or ended with an error leaves its entry empty. Separate processes matter because
// the tuning modifiers, the output folder and the debug flag are shared within one process.
std::vector<std::optional<std::string>> runParallel(const std::vector<std::vector<std::string>>& COMMANDS,
                                                    int JOBS, const std::string& WHO) {
    std::vector<std::optional<std::string>> outputs(COMMANDS.size());
    // Taking and raising the counter is one atomic step, so no two threads get the same command.
    std::atomic<size_t> next{0};
    std::mutex printing;
    // A Linux path that leads to the running program; read_symlink throws where it does not exist.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // popen hands the line to a shell, so each word goes in single quotes. A quote inside closes
    // them, adds an escaped one and opens them again: it's becomes 'it'\''s'.
    auto quote = [](const std::string& TEXT) {
        std::string q = "'";
        for (char c : TEXT)
            q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    };
    auto worker = [&] {
        for (size_t i = next++; i < COMMANDS.size(); i = next++) {
            std::string command = quote(self);
            for (const auto& a : COMMANDS[i])
                command += " " + quote(a);
            FILE* pipe = popen(command.c_str(), "r");
            if (!pipe) continue;
            std::string text;
            char buffer[4096];
            // Reads until the child closes its end. Its output has to be drained before pclose
            // waits for it, or a child with much to print could block on a full pipe.
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                text.append(buffer, n);
            // Each thread writes only the entry of its own command and the vector does not change
            // size, so no lock is needed here; the lock below keeps the progress lines whole.
            if (pclose(pipe) == 0) outputs[i] = text;
            std::lock_guard<std::mutex> lock(printing);
            if (WHO.empty()) continue;
            std::cerr << WHO << ": " << (i + 1) << "/" << COMMANDS.size() << (outputs[i] ? "" : " FAILED")
                      << "\n";
        }
    };
    std::vector<std::thread> threads;
    for (int j = 0; j < JOBS; ++j)
        threads.emplace_back(worker);
    // The workers use the local variables of this function, so all of them must have ended before
    // it returns.
    for (auto& t : threads)
        t.join();
    return outputs;
}

namespace {

// Derives the target times, tunes a driver for each, tunes the missed ones again and then writes
// times.csv and dataAI.csv. The old contents of both are read first, since the tracks left out by
// --only are written back from memory.
int runTuneContent(const std::vector<std::string>& ARGS) {
    Options o;
    if (!readOptions(ARGS, o) || o.positional.size() != 1) {
        std::cerr << "usage: skidloop-tools tune-content CONTENT_DIR [--jobs N] "
                     "[--seconds S] [--seed N] [--out DIR] [--only ID,...]\n";
        return 2;
    }
    const std::filesystem::path content = o.positional[0];
    std::vector<ContentTrack> tracks;
    std::string error;
    // The tuning table stays installed while the hold races below are raced.
    Quiet quiet(false);
    if (!loadContent(content, tracks, error)) {
        std::cerr << "tune-content: " << error << "\n";
        return 1;
    }
    const std::uint64_t seed = o.seed.value_or(1);
    const std::string out = o.out;
    // 1. The targets from every track's recorded fastest race (skidloop-tools fastest-content) and its
    // hold race.
    const auto fastestText = readContentFile(content / "fastest.csv");
    std::map<int, int> fastestMs;
    std::istringstream fastestLines(fastestText.value_or(""));
    for (std::string line; std::getline(fastestLines, line);) {
        std::istringstream fields(line);
        // Only the first three fields of a line are read. A time recorded for another lap count is
        // passed over, so the track is later reported as having no fastest race.
        std::string id, laps, time;
        long long n = 0, l = 0, ms = 0;
        if (line.empty() || line[0] == '#' || !std::getline(fields, id, ',') ||
            !std::getline(fields, laps, ',') || !std::getline(fields, time, ',') || !wholeNumber(id, n) ||
            !wholeNumber(laps, l) || !wholeNumber(time, ms))
            continue;
        const ContentTrack* t = findTrack(tracks, static_cast<int>(n));
        if (t && t->laps == l) fastestMs[t->id] = static_cast<int>(ms);
    }
    // With --only the other tracks keep their sheet lines and drivers.
    auto redo = [&](int ID) {
        return o.only.empty() || std::find(o.only.begin(), o.only.end(), ID) != o.only.end();
    };
    const auto oldSheet = readSheet(readContentFile(content / "times.csv").value_or(""));
    // Has to be filled before dataAI.csv is opened for writing below, which empties the file.
    std::map<std::pair<int, int>, std::string> oldDrivers;
    {
        std::istringstream lines(readContentFile(content / "dataAI.csv").value_or(""));
        for (std::string line; std::getline(lines, line);) {
            const auto object = nlohmann::json::parse(line, nullptr, false);
            if (object.is_object())
                oldDrivers[{object.value("trackId", -1), object.value("trophyTarget", 0)}] =
                    UtilsString::trimWhitespaces(line);
        }
    }
    // The working copy of all target times: kept tracks enter it here, tuned ones after their hold
    // race, and missed targets are changed in it at the end.
    std::map<int, std::array<int, 3>> times;
    for (const auto& t : tracks) {
        if (redo(t.id)) continue;
        const auto line = oldSheet.find(t.id);
        if (line == oldSheet.end() || line->second.laps != t.laps) {
            std::cerr << "tune-content: track " << t.id << " has no sheet line of its laps to keep\n";
            return 1;
        }
        times[t.id] = {line->second.times[0], line->second.times[1], line->second.times[2]};
        for (int k = 1; k <= 3; ++k)
            if (!oldDrivers.count({t.id, k})) {
                std::cerr << "tune-content: track " << t.id << " has no driver " << k << " to keep\n";
                return 1;
            }
    }
    // Pointers into tracks, which does not change from here on. The position in this list also
    // numbers the commands and their results.
    std::vector<const ContentTrack*> todo;
    for (const auto& t : tracks)
        if (redo(t.id)) todo.push_back(&t);
    // All commands are built before the first one starts, so a track without a fastest race ends
    // the run before any time is spent or file written.
    std::vector<std::vector<std::string>> commands;
    for (const ContentTrack* tp : todo) {
        const ContentTrack& t = *tp;
        if (!fastestMs.count(t.id)) {
            std::cerr << "tune-content: track " << t.id << " has no fastest race of its laps in "
                      << (content / "fastest.csv") << "; run skidloop-tools fastest-content first\n";
            return 1;
        }
        commands.push_back({"difficulty-track", content.string(), std::to_string(t.id), "--free"});
    }
    const auto figures = runParallel(commands, o.jobs, "tune-content hold and rhythms");
    for (size_t i = 0; i < todo.size(); ++i) {
        const auto j = figures[i] ? nlohmann::json::parse(*figures[i], nullptr, false) : nlohmann::json();
        if (!j.is_object()) {
            std::cerr << "tune-content: track " << todo[i]->id << ": no hold race or rhythms\n";
            return 1;
        }
        // An unfinished race counts as the longest one the frame limit allows, at 60 frames a
        // second: 3600 frames would be 60000 ms. Such a long time puts no pressure on the targets
        // it is compared with.
        auto timeOf = [](const nlohmann::json& RUN) {
            return RUN.value("finished", false) ? RUN.value("time", 0) : HeadlessRace::MAX_FRAMES * 1000 / 60;
        };
        int s3[3];
        timesFromFastest(fastestMs[todo[i]->id], timeOf(j["hold"]), timeOf(j["rhythm"]["run"]),
                         todo[i]->id < HOLD_FORGIVEN_BELOW, s3, j.value("crashCost", leastCrashCost()),
                         todo[i]->id == FIRST_RACE);
        times[todo[i]->id] = {s3[0], s3[1], s3[2]};
    }
    // Takes the times as they stand at the call. It is called once for the fresh targets and again
    // at the end, when missed targets may have taken the driven time.
    auto writeSheet = [&](const std::filesystem::path& FILE) {
        std::ofstream f(FILE, std::ios::binary);
        f << "# trackId,laps,one trophy,two trophies,three trophies (ms); made by skidloop-tools "
             "tune-content\n";
        for (const auto& t : tracks) {
            const auto& s = times[t.id];
            f << t.id << "," << t.laps << "," << s[0] << "," << s[1] << "," << s[2] << "\n";
        }
    };
    writeSheet(content / "times.csv");
    // 2. The drivers of the three targets against those times. The game awards trophies by the times its
    // drivers race, so a driver is taken only when it is not slower than its target (nor faster than the
    // tolerance): the tuner aims half the tolerance under it. The two- and three-trophy drivers race the
    // player's own car, a target they miss is tuned again with more power.
    std::error_code made;
    std::filesystem::create_directories(out, made);
    // A temporary sheet that the child processes read through --times; it is removed once all
    // tuning is over. Its times lie in the middle of the window that driverMiss accepts, so the
    // tuner may miss by half the tolerance either way.
    const std::filesystem::path aimSheet = std::filesystem::path(out) / "times.aim.csv";
    {
        std::ofstream f(aimSheet, std::ios::binary);
        for (const auto& t : tracks) {
            const auto& s = times[t.id];
            f << t.id << "," << t.laps;
            for (int k = 0; k < 3; ++k)
                f << "," << s[static_cast<size_t>(k)] - CarAI::FOUND_MS / 2;
            f << "\n";
        }
    }
    commands.clear();
    // The seed differs for each track and target of one run: with seed 1, track 2 and three
    // trophies it is 7 + 6 + 3 = 16, and the next track's first target gets 17. A repeated tuning
    // keeps its seed and differs in power and length.
    auto tuneCommand = [&](const ContentTrack& T, int K, double POWER, double SECONDS) {
        return std::vector<std::string>{"tune",
                                        content.string(),
                                        std::to_string(T.id),
                                        std::to_string(K),
                                        "--times",
                                        aimSheet.string(),
                                        "--seconds",
                                        std::to_string(SECONDS),
                                        "--seed",
                                        std::to_string(seed * 7 + T.id * 3 + K),
                                        "--out",
                                        out,
                                        "--power-mod",
                                        std::to_string(POWER),
                                        "--angle-off-mod",
                                        K == 1 ? "-0.06" : "0"};
    };
    for (const ContentTrack* t : todo)
        for (int k = 1; k <= 3; ++k)
            commands.push_back(tuneCommand(*t, k, k == 1 ? -30 : 0, o.seconds));
    auto tuned = runParallel(commands, o.jobs, "tune-content");
    // How far a tuned driver's time lies outside the tolerance under its target (ms); none tuned: as far as
    // can be.
    auto offBy = [&](size_t I, const std::optional<std::string>& TEXT) {
        const auto object = TEXT ? nlohmann::json::parse(*TEXT, nullptr, false) : nlohmann::json();
        // Larger than a real miss, so any retry that gives a driver replaces a failed one.
        if (!object.is_object()) return 1 << 30;
        const std::string laps = object.value("lapTimes", "");
        return driverMiss(std::atoi(laps.substr(laps.rfind(',') + 1).c_str()), times[todo[I / 3]->id][I % 3]);
    };
    // A missed target is tuned again, longer and with more power each round (the fastest races our search
    // finds ask more of the driver than its own car gives); the closest result stays.
    constexpr double MORE_POWER[4][2] = {{0, 15}, {15, 35}, {30, 60}, {45, 80}};
    // Factors on the given seconds, one for each round. In the table above, the first column is
    // for the one-trophy driver and the second for the other two.
    constexpr double LONGER[4] = {2, 2, 3, 3};
    for (int round = 0; round < 4; ++round) {
        std::vector<std::vector<std::string>> again;
        // The place of each repeated command in the full list: if only commands 2 and 7 missed,
        // the results 0 and 1 of this round belong to those two.
        std::vector<size_t> againAt;
        for (size_t i = 0; i < commands.size(); ++i)
            if (offBy(i, tuned[i]) > 0) {
                const int k = static_cast<int>(i % 3) + 1;
                again.push_back(tuneCommand(*todo[i / 3], k, MORE_POWER[round][k == 1 ? 0 : 1],
                                            o.seconds * LONGER[round]));
                againAt.push_back(i);
            }
        if (again.empty()) break;
        const auto retried =
            runParallel(again, o.jobs, "tune-content again (round " + std::to_string(round + 1) + ")");
        // Only a strictly smaller miss replaces the earlier driver, so a tie or a failed retry
        // changes nothing.
        for (size_t j = 0; j < again.size(); ++j)
            if (offBy(againAt[j], retried[j]) < offBy(againAt[j], tuned[againAt[j]]))
                tuned[againAt[j]] = retried[j];
    }
    std::ofstream drivers(content / "dataAI.csv", std::ios::binary);
    drivers
        << "# the computer driver's data for one to three trophies of every track; made by skidloop-tools "
           "tune-content\n";
    int moved = 0;
    std::map<int, size_t> tunedAt;
    for (size_t i = 0; i < todo.size(); ++i)
        tunedAt[todo[i]->id] = i;
    for (size_t n = 0; n < tracks.size() * 3; ++n) {
        const ContentTrack& t = tracks[n / 3];
        const int k = static_cast<int>(n % 3) + 1;
        if (!tunedAt.count(t.id)) {
            drivers << oldDrivers[{t.id, k}] << "\n";
            continue;
        }
        // The same numbering as that of the commands: the third tuned track with two trophies is 2
        // * 3 + 1 = 7.
        const size_t i = tunedAt[t.id] * 3 + static_cast<size_t>(k - 1);
        const auto object = tuned[i] ? nlohmann::json::parse(*tuned[i], nullptr, false) : nlohmann::json();
        if (!object.is_object()) {
            std::cerr << "tune-content: track " << t.id << " target " << k << " was not tuned\n";
            return 1;
        }
        // A best result that missed its time: the sheet takes the time the driver really drives (the game's).
        std::string laps = object.value("lapTimes", "");
        const int time = std::atoi(laps.substr(laps.rfind(',') + 1).c_str());
        auto& s = times[t.id];
        if (driverMiss(time, s[static_cast<size_t>(k - 1)]) > 0) {
            std::cerr << "tune-content: track " << t.id << " target " << k << " drives " << time << " for "
                      << s[static_cast<size_t>(k - 1)] << "; the sheet takes " << time << "\n";
            s[static_cast<size_t>(k - 1)] = time;
            ++moved;
        }
        drivers << UtilsString::trimWhitespaces(*tuned[i]) << "\n"; // as the tuner wrote it
    }
    // Closed here so that the whole file is written out before the command reports success.
    drivers.close();
    std::filesystem::remove(aimSheet, made);
    // Written again because the loop above may have put driven times in place of targets.
    writeSheet(content / "times.csv");
    std::cerr << "tune-content: " << todo.size() << " tracks, " << moved << " targets took the driven time\n";
    return 0;
}

// These objects are built at program start and enter the commands by name. The lambdas give the
// run functions the real output streams, which those take as parameters so that other callers can
// pass their own.
const ToolRegistrar
    tuneRegistrar("tune", "CONTENT TRACK TARGET: tune the computer driver for a target, print its data",
                  [](const std::vector<std::string>& ARGS) { return runTune(ARGS, std::cout, std::cerr); });
const ToolRegistrar timesRegistrar("times", "CONTENT TRACK: the fastest race the tuner drives on a track",
                                   [](const std::vector<std::string>& ARGS) {
                                       return runTimes(ARGS, std::cout, std::cerr);
                                   });
const ToolRegistrar checkRegistrar("check-drivers",
                                   "CONTENT: race every tuned driver against the target-times sheet",
                                   [](const std::vector<std::string>& ARGS) {
                                       return runCheckDrivers(ARGS, std::cout, std::cerr);
                                   });
const ToolRegistrar contentRegistrar("tune-content",
                                     "CONTENT: tune times.csv and dataAI.csv for every track, in parallel",
                                     runTuneContent);

} // namespace
} // namespace tools
