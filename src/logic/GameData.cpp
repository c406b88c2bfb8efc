/*
 * Turns the tuning table's text into one record per car and holds those records for the whole
 * program. loadData() starts a request whose handler passes the text to onLoaded(), which parses
 * it into a separate list before touching the shared records, then runs the callback and
 * dispatches signalUpdate. getData() answers from the same records, so a listener that runs on the
 * signal reads the new values. All state is static, and reset() clears it between tests.
 */
#include "logic/GameData.h"

#include "debug.h"
#include "utils/NumberText.h"
#include "utils/TextSplit.h"
#include "utils/URLLoad.h"
#include "utils/UtilsString.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

Signal<> GameData::signalUpdate;

namespace {

std::vector<SimCarData> records;
// Ids already logged as unknown by getData(); emptied when a load ends or records are set, so that
// a car still unknown is logged again.
std::set<int> reportedIds;
// Bumped by reset(), so a load still on its way when a test resets is dropped.
int generation = 0;
// The request on its way, held until it reports.
std::shared_ptr<URLLoad> pending;

// The row each field comes from; rows 9 to 11 are not loaded. Masses and the speed the drive is divided by
// must be above 0, dampings not below: anything else would blow the physics up.
enum class Range { any, positive, notNegative };
struct Row {
    // Counts the lines that begin with "#" after the header, from 0, not the lines of the text.
    int index;
    double SimCarData::*field;
    Range range = Range::any;
};
constexpr Row ROWS[] = {
    {0, &SimCarData::densityHead, Range::positive},
    {1, &SimCarData::densityTail, Range::positive},
    {2, &SimCarData::dampingHead, Range::notNegative},
    {3, &SimCarData::dampingTail, Range::notNegative},
    {4, &SimCarData::dampingTailUp, Range::notNegative},
    {5, &SimCarData::powerLow},
    {6, &SimCarData::powerHigh},
    {7, &SimCarData::highPowerSpeed, Range::positive},
    {8, &SimCarData::angleOff},
    {12, &SimCarData::boostUp},
    {13, &SimCarData::boostDown},
    {14, &SimCarData::boostBoost},
    {15, &SimCarData::espAngle},
    {16, &SimCarData::espAngleOff},
    {17, &SimCarData::espDamp},
    {18, &SimCarData::espPowerFactor},
    {19, &SimCarData::espRestitution},
};

} // namespace

bool GameData::parse(const std::string& TEXT, std::vector<SimCarData>& RECORDS, int* PROBLEMS) {
    RECORDS.clear();
    int problems = 0;
    struct Report {
        int& count;
        int* out;
        // Writes the count on whichever return is taken, including the early ones.
        ~Report() {
            if (out) *out = count;
        }
    } report{problems, PROBLEMS};
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = splitText(TEXT, '\n');
    for (size_t i = 1; i < lines.size(); ++i)
        if (!lines[i].empty() && lines[i][0] == '#') rows.push_back(splitText(lines[i], ','));
    if (rows.empty()) {
        debug("GameData.parse(): the tuning table has no value rows");
        return false;
    }
    // The first cell is the label, so a row of 4 cells means 3 cars; later rows neither add cars
    // nor remove them.
    const size_t cars = rows[0].size() - 1;
    if (cars == 0) {
        debug("GameData.parse(): the tuning table's first value row has no cars");
        return false;
    }
    // Starting from default records lets each refused cell below simply be skipped.
    RECORDS.assign(cars, SimCarData{});
    for (const Row& row : ROWS) {
        if (row.index >= static_cast<int>(rows.size())) {
            debug("GameData.parse(): the tuning table has no value row " + std::to_string(row.index) +
                  "; every car keeps its default");
            ++problems;
            continue;
        }
        const std::vector<std::string>& cells = rows[row.index];
        for (size_t car = 0; car < cars; ++car) {
            const std::string label = UtilsString::trimWhitespaces(cells[0]);
            if (car + 1 >= cells.size()) {
                debug("GameData.parse(): row \"" + label + "\" has no value for car " + std::to_string(car) +
                      "; it keeps its default");
                ++problems;
                continue;
            }
            const std::string cell = UtilsString::trimWhitespaces(cells[car + 1]);
            const double value = textToNumber(cell);
            if (!std::isfinite(value)) {
                debug("GameData.parse(): row \"" + label + "\", car " + std::to_string(car) + ": \"" + cell +
                      "\" is not a number; it keeps its default");
                ++problems;
                continue;
            }
            // A value of 0 is refused for a positive row but kept for a notNegative one.
            if ((row.range == Range::positive && !(value > 0)) ||
                (row.range == Range::notNegative && value < 0)) {
                debug("GameData.parse(): row \"" + label + "\", car " + std::to_string(car) + ": " + cell +
                      " is out of range; it keeps its default");
                ++problems;
                continue;
            }
            RECORDS[car].*row.field = value;
        }
    }
    return true;
}

void GameData::loadData(const std::string& URL, std::function<void()> CALLBACK) {
    if (pending) debug("GameData.loadData(): a load is already on its way; both will report");
    const int mine = generation;
    // The callback travels with the request as its handed-back value.
    pending = URLLoad::load(
        URL,
        [URL, mine](URLLoad* LOAD) {
            // A reset() since the request raised generation, so this answer must not touch the
            // records or call back.
            if (mine != generation) return;
            // The pointer form of any_cast gives null instead of throwing when the type does not
            // match.
            auto callback = std::any_cast<std::function<void()>>(&LOAD->params);
            if (!LOAD->success()) debug("GameData.loadData(): could not load \"" + URL + "\"");
            onLoaded(LOAD->success(), LOAD->data, callback ? *callback : nullptr);
        },
        {}, std::any(std::move(CALLBACK)));
}

void GameData::onLoaded(bool SUCCESS, const std::string& TEXT, const std::function<void()>& CALLBACK) {
    pending.reset();
    std::vector<SimCarData> parsed;
    if (SUCCESS && parse(TEXT, parsed)) {
        // Every car of the table gets a fresh record; cars a shorter table lacks keep theirs.
        if (records.size() < parsed.size()) records.resize(parsed.size());
        // With 5 records and a table of 3 cars, records 0 to 2 are replaced while 3 and 4 stay.
        std::copy(parsed.begin(), parsed.end(), records.begin());
    } else
        debug("GameData.loadData(): the tuning records stay as they were (" + std::to_string(records.size()) +
              " cars)");
    reportedIds.clear();
    // The callback and the listeners both run with the records in their final state, the callback
    // first.
    if (CALLBACK) CALLBACK();
    signalUpdate.dispatch();
}

void GameData::setData(std::vector<SimCarData> RECORDS) {
    // Replaces the whole list, so unlike a loaded table it can also reduce the number of cars.
    records = std::move(RECORDS);
    reportedIds.clear();
    signalUpdate.dispatch();
}

// The reference points into the shared records, which a later load or setData() may move; SimCar
// keeps a copy instead.
const SimCarData& GameData::getData(int CAR) {
    if (CAR >= 0 && CAR < static_cast<int>(records.size())) return records[CAR];
    static const SimCarData defaults;
    if (reportedIds.insert(CAR).second)
        debug("GameData.getData(): the tuning table has no car " + std::to_string(CAR) +
              "; it drives with the defaults");
    return defaults;
}

int GameData::numCars() {
    return static_cast<int>(records.size());
}

void GameData::reset() {
    records.clear();
    reportedIds.clear();
    signalUpdate.removeAll();
    pending.reset();
    ++generation;
}
