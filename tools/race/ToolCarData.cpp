// skidloop-tools car-data TABLE OUT_DIR: checks the tuning table and puts it into the application folder as
// carData.csv. A table with a cell the game would have to replace by a default stops the build.
#include "ToolRegistry.h"
#include "logic/GameData.h"
#include "model/Model.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

int runCarData(const std::vector<std::string>& ARGS) {
    if (ARGS.size() != 2) {
        std::cerr << "usage: skidloop-tools car-data TABLE.csv OUT_DIR\n";
        return 2;
    }
    std::ifstream in(ARGS[0], std::ios::binary);
    if (!in) {
        std::cerr << "car-data: cannot read " << ARGS[0] << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const bool debugWas = Model::DEBUG;
    Model::DEBUG = true; // the reasons go to the log
    std::vector<SimCarData> records;
    int problems = 0;
    const bool ok = GameData::parse(text.str(), records, &problems);
    Model::DEBUG = debugWas;
    if (!ok || problems > 0) {
        std::cerr << "car-data: " << ARGS[0] << " has cells that are missing or not numbers\n";
        return 1;
    }
    std::error_code error;
    std::filesystem::create_directories(ARGS[1], error);
    std::ofstream out(std::filesystem::path(ARGS[1]) / "carData.csv", std::ios::binary);
    out << text.str();
    if (!out) {
        std::cerr << "car-data: cannot write " << ARGS[1] << "/carData.csv\n";
        return 1;
    }
    return 0;
}

const tools::ToolRegistrar
    registrar("car-data", "TABLE OUT_DIR: check the tuning table, copy it as carData.csv", runCarData);

} // namespace
