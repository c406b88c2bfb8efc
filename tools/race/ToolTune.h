#pragma once
// The computer driver's developer tools: tune a track's target, find a track's fastest race, tune the whole
// content in parallel, and check the committed driving data against the target-times sheet.
#include "logic/CarAI.h"
#include "model/CarData.h"
#include "model/TrackData.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tools {

// The whole of a content file (a sheet, the drivers, the tuning table); nullopt when it cannot be opened.
std::optional<std::string> readContentFile(const std::filesystem::path& PATH);

// One demo track of content/data.xml, ready to race with its own car: its layout read, and (when a sheet
// line is given) its lap targets filled.
struct ContentTrack {
    int id = 0;
    int laps = 0;
    int carId = 0;
    std::unique_ptr<CarData> car;
    std::unique_ptr<TrackData> track;
};

// The tracks of CONTENT/data.xml in export order (their layouts read from CONTENT/race), the tuning table
// of CONTENT/carData.csv installed. False, with the reason in ERROR, when something is missing.
bool loadContent(const std::filesystem::path& CONTENT, std::vector<ContentTrack>& TRACKS, std::string& ERROR);

// The target-times sheet's lines by track id: laps and T1..T3. Comments, blank lines and lines that are not
// five whole numbers are skipped.
struct SheetLine {
    int laps = 0;
    int times[3] = {0, 0, 0};
};
std::map<int, SheetLine> readSheet(const std::string& TEXT);
// The times the game awards trophies by: the converter gives each target the lap times its driver raced
// (DRIVERS, the text of dataAI.csv), so a driver's last lap time replaces the sheet's; a target without a
// driver keeps the sheet's.
std::map<int, SheetLine> gameSheet(std::map<int, SheetLine> SHEET, const std::string& DRIVERS);

// Runs COMMANDS (argument lists of this binary) on JOBS worker processes and returns each one's output, in
// order; none for a command that failed. WHO, when not empty, names the progress lines on the error stream.
std::vector<std::optional<std::string>> runParallel(const std::vector<std::vector<std::string>>& COMMANDS,
                                                    int JOBS, const std::string& WHO);

// Gives a track the cumulative lap targets of its times T1, T2, T3 (ms).
void setTargetTimes(TrackData& TRACK, const int (&TIMES)[3]);

// The three-trophy time a few percent above the fastest race and a percent under the best fixed rhythm
// RHYTHM (0: none known), the two-trophy time between, the one-trophy time easy for a new player yet faster
// than the hold race HOLD (HOLD_MAY_WIN_ONE: the first tracks, where only two trophies must be faster) and,
// where the hold race leaves room, at least two crashes of CRASH_COST (ms) above the fastest race
// (HOLD_WINS_ONE: the first race, whose one-trophy time lies a little above the hold race); whole tens of
// milliseconds, falling from one trophy to three.
void timesFromFastest(int FASTEST, int HOLD, int RHYTHM, bool HOLD_MAY_WIN_ONE, int (&TIMES)[3],
                      int CRASH_COST = 0, bool HOLD_WINS_ONE = false);

// How far a driver's time TIME lies outside what tune-content takes for TARGET (ms): never slower, as the
// game awards trophies by the driver's time, and at most the tolerance faster.
int driverMiss(int TIME, int TARGET);

// Races the track's computer driver for TARGET in play (its driving data from the track) and returns the
// opponent's cumulative lap times; short when it did not finish. CRASHES, when given, gets its crashes.
std::vector<int> raceDriver(TrackData& TRACK, int TARGET, int* CRASHES = nullptr);

int runTune(const std::vector<std::string>& ARGS, std::ostream& OUT, std::ostream& ERR);
int runTimes(const std::vector<std::string>& ARGS, std::ostream& OUT, std::ostream& ERR);
int runCheckDrivers(const std::vector<std::string>& ARGS, std::ostream& OUT, std::ostream& ERR);

} // namespace tools
