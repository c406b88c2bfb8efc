/*
 * Drives an opponent car by holding and releasing the throttle for counted steps, and can also
 * breed those step counts by repeated racing. A normal start() draws random lengths for the
 * track's piece pairs, then overlays the track's stored driving data, and step() looks up the pair
 * under the car. In fast simulation start() and stop() bracket one tuning race each: start() picks
 * the next candidate, stop() scores it and advances the iteration and generation counters. All
 * draws come from one shared source, so adding, removing or reordering a draw changes what a
 * seeded run produces.
 */
#include "logic/CarAI.h"

#include "debug.h"
#include "logic/SimCar.h"
#include "logic/Simulation.h"
#include "logic/Tile.h"
#include "model/TrackData.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "utils/Rounding.h"
#include "utils/SeededRandom.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>

// True from the first tuning race until done(); in fast simulation step() and stopTuner() do
// nothing without it.
bool CarAI::RUNNING = false;
std::filesystem::path CarAI::OUTPUT_FOLDER;
// Both modifiers are copied into the candidates when the first population is made and are
// inherited from then on, so a change during a tuning has no effect on it.
double CarAI::TUNER_POWER_MOD = -30;
double CarAI::TUNER_ANGLE_OFF_MOD = -0.06;

namespace {

CarAI::RandomSource& source() {
    static CarAI::RandomSource s = SeededRandom{std::random_device{}()};
    return s;
}

// -1 marks a number not drawn yet.
int& fileNumberSlot() {
    static int number = -1;
    return number;
}

// A whole number drawn uniformly from MIN to MAX, both included.
int draw(int MIN, int MAX) {
    // The source stays below 1, so the product stays below the count of values and MAX is the
    // highest result: draw(10, 29) with 0.5 gives 10 + 10 = 20.
    return MIN + static_cast<int>(CarAI::random() * (MAX - MIN + 1));
}

// Keeps empty pieces: an empty text gives one empty string, and a trailing separator adds one at
// the end. build() skips such entries.
std::vector<std::string> split(const std::string& TEXT, char SEPARATOR) {
    std::vector<std::string> out;
    std::string::size_type from = 0;
    while (true) {
        const auto at = TEXT.find(SEPARATOR, from);
        out.push_back(TEXT.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return out;
        from = at + 1;
    }
}

// The whole text between outer blanks must be one int: "12a", "+5", an empty text and an
// overflowing number all give none, while a minus sign is accepted.
std::optional<int> decimal(const std::string& TEXT) {
    int value = 0;
    const char* begin = TEXT.data();
    const char* end = begin + TEXT.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1])))
        --end;
    const auto [at, error] = std::from_chars(begin, end, value);
    if (begin == end || error != std::errc() || at != end) return std::nullopt;
    return value;
}

std::string joined(const std::vector<int>& LIST) {
    std::string text;
    for (size_t i = 0; i < LIST.size(); ++i)
        text += (i ? "," : "") + std::to_string(LIST[i]);
    return text;
}

} // namespace

// ---- random source ----

void CarAI::setRandom(RandomSource SOURCE) {
    // An empty function is replaced by a freshly seeded generator, so random() has something to
    // call.
    source() = SOURCE ? std::move(SOURCE) : RandomSource(SeededRandom{std::random_device{}()});
}

// Returns a copy; a SeededRandom inside it is copied with its state, so putting it back resumes
// from the moment of this call.
CarAI::RandomSource CarAI::randomSource() {
    return source();
}

void CarAI::seedRandom(std::uint64_t SEED) {
    source() = SeededRandom{SEED};
}

double CarAI::random() {
    return source()();
}

int CarAI::fileNumber() {
    int& number = fileNumberSlot();
    // The first use takes one draw from the shared source, which shifts a seeded sequence by one.
    // The limit keeps the number in range even if an installed source returns 1.
    if (number < 0) number = std::min(9999, static_cast<int>(random() * 10000));
    return number;
}

void CarAI::resetFileNumber() {
    fileNumberSlot() = -1;
}

// ---- Params ----

CarAI::Params::Params(const std::string& ID, int TROPHY_TARGET) : id(ID) {
    switch (TROPHY_TARGET) {
    case 1:
        on = draw(10, 29);
        off = draw(0, 9);
        break;
    case 2:
        on = draw(20, 49);
        off = draw(0, 9);
        break;
    case 3:
        on = draw(15, 34);
        off = draw(0, 9);
        break;
    default:
        // On 1 and off 0 amount to full throttle. This case draws nothing, which evolveFrom()
        // relies on when it makes filler entries.
        on = 1;
        off = 0;
    }
}

std::string CarAI::Params::dump() const {
    return id + "," + std::to_string(on) + "," + std::to_string(off);
}

void CarAI::Params::evolveCopy(const Params& FROM) {
    on = FROM.on;
    off = FROM.off;
}

// With F at 0.8 about one entry in five mutates. The on length shifts by -2.8 to just under 4.2,
// so it leans towards more throttle; the off length shifts by up to 1.5 either way. For example,
// on 20 with u = 0.9 becomes 23.5 before conversion to a whole number.
void CarAI::Params::evolveRandom(const Params& FROM, double F) {
    on = FROM.on;
    off = FROM.off;
    if (random() > F) {
        const double u = random();
        const double u2 = random();
        on = toInt32(on + (2 * u - 0.8) * 3.5);
        off = toInt32(off + (2 * u2 - 1) * 1.5);
    }
    // Too long a cycle is shrunk in proportion: 240 on and 160 off are scaled by 0.75 to 180 and
    // 120.
    if (on + off > 300) {
        const double scale = 300.0 / (on + off);
        on = toInt32(on * scale);
        off = toInt32(off * scale);
    }
    // Runs for unmutated copies too, so a parent's on length below 5 is raised here.
    on = std::clamp(on, 5, 300);
    off = std::clamp(off, 0, 300);
}

// ---- Result ----

CarAI::Result::Result(int TRACK_ID, int TROPHY_TARGET, int TROPHY_TIME)
    : trackId(TRACK_ID), trophyTarget(TROPHY_TARGET), trophyTime(TROPHY_TIME) {}

void CarAI::Result::init(const Simulation& SIM) {
    const auto& tiles = SIM.tiles();
    for (size_t i = 0; i < tiles.size(); ++i) {
        // The modulo pairs the last piece with the first, because the track is a loop. A key that
        // occurs again shares the first entry and costs no further draws.
        const std::string id = key(*tiles[i], *tiles[(i + 1) % tiles.size()]);
        if (!getParam(id)) params.emplace_back(id, trophyTarget);
    }
}

// Needs init() first, because entries only overwrite keys already in params. Each bad part is
// skipped on its own, so the good ones still apply; if a key is repeated, the last entry wins.
void CarAI::Result::build(const nlohmann::json* OBJ) {
    if (!OBJ || OBJ->is_null()) return;
    const std::string where =
        "CarAI.build(): track " + std::to_string(trackId) + " target " + std::to_string(trophyTarget) + ": ";
    if (!OBJ->is_object()) {
        debug(where + "the driving data is not an object, ignored");
        return;
    }
    for (const auto& [name, field] :
         {std::pair{"carAngleOffMod", &carAngleOffMod}, std::pair{"carPowerMod", &carPowerMod}}) {
        const auto it = OBJ->find(name);
        if (it != OBJ->end() && it->is_number())
            *field = it->get<double>();
        else
            debug(where + "no number \"" + name + "\", it stays " + std::to_string(*field));
    }
    const auto text = OBJ->find("params");
    if (text == OBJ->end() || !text->is_string()) {
        debug(where + "no \"params\" text, the lengths stay as drawn");
        return;
    }
    for (const std::string& entry : split(text->get<std::string>(), ';')) {
        if (entry.empty()) continue;
        const auto fields = split(entry, ',');
        const auto on = fields.size() == 3 ? decimal(fields[1]) : std::nullopt;
        const auto off = fields.size() == 3 ? decimal(fields[2]) : std::nullopt;
        if (!on || !off) {
            debug(where + "params entry \"" + entry + "\" is not a key and two whole numbers, ignored");
            continue;
        }
        auto param =
            std::find_if(params.begin(), params.end(), [&](const Params& P) { return P.id == fields[0]; });
        if (param == params.end()) {
            debug(where + "params key \"" + fields[0] + "\" is not a piece pair of the track, ignored");
            continue;
        }
        param->on = *on;
        param->off = *off;
    }
}

void CarAI::Result::parse(const std::string& TEXT) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    const auto object = nlohmann::json::parse(TEXT, nullptr, false);
    if (object.is_discarded()) {
        debug("CarAI.parse(): the driving data is not JSON, ignored");
        return;
    }
    build(&object);
}

// The pointer refers into params and is invalid once that list grows or is replaced.
const CarAI::Params* CarAI::Result::getParam(const std::string& ID) const {
    for (const Params& p : params)
        if (p.id == ID) return &p;
    return nullptr;
}

// Writes params as one text in the form build() reads, such as "a1b0,12,3;b0c1,20,0", so dumped
// data can be loaded again. The ordered object keeps the fields in this sequence.
std::string CarAI::Result::dump() const {
    std::string text;
    for (size_t i = 0; i < params.size(); ++i)
        text += (i ? ";" : "") + params[i].dump();
    nlohmann::ordered_json out;
    out["trackId"] = trackId;
    out["trophyTarget"] = trophyTarget;
    out["lapTimes"] = joined(lapTimes);
    out["params"] = text;
    out["carAngleOffMod"] = carAngleOffMod;
    out["carPowerMod"] = carPowerMod;
    return out.dump();
}

void CarAI::Result::evolveCopy(const Result& FROM) {
    evolveFrom(FROM, std::nullopt);
}

void CarAI::Result::evolveRandom(const Result& FROM, double F) {
    evolveFrom(FROM, F);
}

// Without F the lengths are copied exactly and nothing is drawn. The race outcome is cleared
// because the new candidate has not raced; finishTuning() recognises such candidates by their
// empty lap list.
void CarAI::Result::evolveFrom(const Result& FROM, std::optional<double> F) {
    trackId = FROM.trackId;
    trophyTarget = FROM.trophyTarget;
    trophyTime = FROM.trophyTime;
    carPowerMod = FROM.carPowerMod;
    carAngleOffMod = FROM.carAngleOffMod;
    crash = 0;
    time = 0;
    lapTimes.clear();
    params.resize(FROM.params.size(), Params("", 0));
    for (size_t i = 0; i < params.size(); ++i) {
        params[i].id = FROM.params[i].id;
        if (F)
            params[i].evolveRandom(FROM.params[i], *F);
        else
            params[i].evolveCopy(FROM.params[i]);
    }
}

int CarAI::Result::distance() const {
    return std::abs(time - trophyTime);
}

// ---- the driver ----

CarAI::CarAI() {
    // The flag is shared by all drivers, so constructing one also clears it for a tuner at work.
    RUNNING = false;
}

CarAI::~CarAI() = default;

// The rails are part of the key, so the same two pieces on other rails have their own lengths: id
// "a" on rail 1 followed by "b" on rail 0 gives "a1b0".
std::string CarAI::key(const Tile& TILE, const Tile& NEXT) {
    return TILE.id + std::to_string(TILE.rail) + NEXT.id + std::to_string(NEXT.rail);
}

void CarAI::start() {
    if (!sim || !car) {
        debug("CarAI.start(): the driver has no car");
        return;
    }
    if (Simulation::USE_FAST_SIM) {
        startTuner();
        return;
    }
    _started = true;
    TrackData* track = sim->track();
    const int trackId = track ? track->id : -1;
    data =
        std::make_unique<Result>(trackId, _trophyTarget, track ? track->getTimeForTrophy(_trophyTarget) : 0);
    // The drawn lengths come first and the stored data overwrites those it names; pairs it lacks
    // keep their draw.
    data->init(*sim);
    if (track) data->build(track->getAIDAtaForTrophy(_trophyTarget));
}

void CarAI::step(int /*FRAME*/) {
    if (Simulation::USE_FAST_SIM && !RUNNING) return;
    if (!_started || !data || !car) return;
    const Tile* tile = car->getTile();
    const Tile* next = car->getTileNext();
    const Params* p = tile && next ? data->getParam(key(*tile, *next)) : nullptr;
    if (!p) {
        // Only data built for another track gets here; hold the throttle rather than stall.
        if (!_missingPairLogged) debug("CarAI.step(): no lengths for the piece pair under the car");
        _missingPairLogged = true;
        if (!car->acceleration()) car->acceleration(true);
        return;
    }
    // One counter serves both phases. With on 3 and off 2 the third step releases the throttle and
    // the second step after that presses it again. The counter is not reset when the pair changes,
    // so a count of 18 carried into a pair with on 10 releases at the next step.
    _throttle += 1;
    if (car->acceleration() && _throttle >= p->on) {
        car->acceleration(false);
        _throttle = 0;
        // An off length of 0 presses again within the same step, so the car has no coasting step.
        if (p->off == 0) car->acceleration(true);
    }
    if (!car->acceleration() && _throttle >= p->off) {
        car->acceleration(true);
        _throttle = 0;
    }
}

void CarAI::crash() {
    if (data) data->crash += 1;
}

void CarAI::stop() {
    _started = false;
    _throttle = 0;
    if (car) car->acceleration(false);
    if (Simulation::USE_FAST_SIM && RUNNING) stopTuner();
}

void CarAI::destroy() {
    car = nullptr;
    sim = nullptr;
}

// ---- the developer tuner ----

void CarAI::startTuner() {
    if (_tuned) return; // this driver's tuning has ended
    _started = true;
    // 4 parents times 15 clones make 60 candidates, each raced once per generation.
    const int count = PROMOTE * CLONES;
    if (_iteration == 0 && _generation == 0) {
        RUNNING = true;
        TrackData* track = sim->track();
        const int trackId = track ? track->id : -1;
        const int time = track ? track->getTimeForTrophy(_trophyTarget) : 0;
        _population.clear();
        _seeds.clear();
        // Both lists are filled because nextGeneration() writes into existing slots of _seeds and
        // then swaps.
        for (auto* list : {&_population, &_seeds})
            for (int i = 0; i < count; ++i) {
                list->emplace_back(trackId, _trophyTarget, time);
                list->back().carPowerMod = TUNER_POWER_MOD;
                list->back().carAngleOffMod = TUNER_ANGLE_OFF_MOD;
                list->back().init(*sim);
            }
    } else if (_iteration == 0) {
        nextGeneration();
    }
    // The race works on a copy; stopTuner() writes it back to the same slot.
    data = std::make_unique<Result>(_population[static_cast<size_t>(_iteration)]);
}

void CarAI::nextGeneration() {
    sortByDistance(_population);
    const Result& best = _population.front();
    append("AI_best_", std::to_string(best.trackId) + " " + std::to_string(best.time - best.trophyTime) +
                           " " + best.dump() + "\n");
    size_t next = 0;
    for (int p = 0; p < PROMOTE; ++p)
        for (int c = 0; c < CLONES; ++c) {
            Result& seed = _seeds[next++];
            // The best candidate passes on unchanged, so mutation cannot lose it. Slots 0 to 14
            // descend from the best, 15 to 29 from the second, and so on.
            if (p == 0 && c == 0)
                seed.evolveCopy(_population[static_cast<size_t>(p)]);
            else
                seed.evolveRandom(_population[static_cast<size_t>(p)], MUTATE_ABOVE);
            seed.generation = _generation;
        }
    // After the swap _seeds holds the generation just raced, which finishTuning() still considers.
    std::swap(_population, _seeds);
}

void CarAI::stopTuner() {
    if (!data || _population.empty()) return;
    // Counts 60 frames to the second: 3600 frames give 60000 ms.
    data->time = roundToInt32(car ? car->runningFrames * 1000.0 / 60 : 0);
    data->lapTimes = car ? car->lapTimes : std::vector<int>{};
    Result& entry = _population[static_cast<size_t>(_iteration)];
    entry = *data;
    const bool found = entry.distance() <= FOUND_MS && complete(entry);
    if (found) {
        _iteration = 0;
        // Jumps to the generation limit so that the check below ends the tuning at once.
        _generation = GENERATIONS;
    } else {
        debug("# [" + std::to_string(_generation) + "] " + std::to_string(entry.trophyTarget) + ", " +
              std::to_string(entry.time - entry.trophyTime) + ", " + std::to_string(entry.crash) + ", " +
              entry.dump());
        if (++_iteration >= PROMOTE * CLONES) {
            _iteration = 0;
            ++_generation;
        }
    }
    if (_generation < GENERATIONS) return;
    if (found) {
        done(entry, true);
        return;
    }
    sortByDistance(_population);
    done(_population.front(), false);
}

void CarAI::finishTuning() {
    if (_tuned || _population.empty()) return;
    // The races of this generation so far, and the whole one before it.
    std::vector<Result> raced;
    for (const auto* list : {&_population, &_seeds})
        for (const Result& r : *list)
            if (!r.lapTimes.empty()) raced.push_back(r);
    if (raced.empty()) raced.push_back(_population.front());
    sortByDistance(raced);
    done(raced.front(), raced.front().distance() <= FOUND_MS && complete(raced.front()));
}

// Without a simulation or track no result counts as whole.
bool CarAI::complete(const Result& R) const {
    const TrackData* track = sim ? sim->track() : nullptr;
    return track && static_cast<int>(R.lapTimes.size()) == track->laps;
}

void CarAI::done(const Result& BEST, bool FOUND) {
    // A set result makes later startTuner() calls return at once.
    _tuned = BEST;
    _found = FOUND;
    append("AI_done_", std::string(FOUND ? "DONE " : "BEST ") + std::to_string(BEST.trackId) + " " +
                           std::to_string(platform::Clock::getTimer()) + " " + BEST.dump() + "\n");
    if (FOUND) debug("*** " + BEST.dump());
    RUNNING = false;
    _started = false;
}

void CarAI::sortByDistance(std::vector<Result>& LIST) const {
    // Races not raced yet or cut off before their last lap sort behind the whole ones, so that they are never
    // taken for the best.
    std::stable_sort(LIST.begin(), LIST.end(), [this](const Result& A, const Result& B) {
        const bool a = complete(A), b = complete(B);
        if (a != b) return a;
        return A.distance() < B.distance();
    });
}

// With neither an output folder nor a platform the path is relative to the working directory. A
// failed write is only logged, and the tuning goes on.
void CarAI::append(const std::string& FILE, const std::string& LINE) {
    std::filesystem::path folder = OUTPUT_FOLDER;
    if (folder.empty() && platform::Platform::instance())
        folder = platform::Platform::instance()->folders().desktop;
    const auto path = folder / (FILE + std::to_string(fileNumber()) + ".csv");
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << LINE;
    if (!out) debug("CarAI: cannot write " + path.string());
}
