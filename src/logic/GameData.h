#pragma once
#include "logic/SimCarData.h"
#include "utils/Signal.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The tuning records of every car model, from the tuning table "carData.csv": a header line, then rows
// beginning with "#" (label, then one value per car). Loaded once at start-up; the records live for the run.
class GameData {
public:
    GameData() = delete;

    // Loads the table at URL (through URLLoad: a name of the application folder), replaces the records, then
    // calls CALLBACK and dispatches signalUpdate. A load that brings no text keeps the records as they were
    // (logged), and still calls back: the game must not wait for ever on it.
    static void loadData(const std::string& URL, std::function<void()> CALLBACK = nullptr);
    // The record of car CAR; for an id the table does not have, the defaults (logged once per id).
    static const SimCarData& getData(int CAR);

    // Reads a table's text into RECORDS, one per car. A missing or non-numeric cell is logged and the car
    // keeps the default for it; false (RECORDS empty) when the text has no value row.
    // PROBLEMS, when given, receives the number of cells that fell back.
    static bool parse(const std::string& TEXT, std::vector<SimCarData>& RECORDS, int* PROBLEMS = nullptr);
    // Puts records in place as a finished load would (dispatches signalUpdate).
    static void setData(std::vector<SimCarData> RECORDS);
    static int numCars();

    static Signal<> signalUpdate;

    // Test hook: no records, no listeners, no pending load.
    static void reset();

private:
    static void onLoaded(bool SUCCESS, const std::string& TEXT, const std::function<void()>& CALLBACK);
};
