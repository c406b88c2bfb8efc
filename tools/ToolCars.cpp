// skidloop-tools cars OUT_DIR [ID...]: the car atlases of every drawn car (or of the ids given), at each
// asset scale, into OUT_DIR/packs/p0/<scale>/car<id>.png and .xml.
#include "ToolRegistry.h"
#include "art/car/CarArt.h"

#include <cstdio>
#include <string>

namespace {

int drawCars(const std::vector<std::string>& ARGS) {
    if (ARGS.empty()) {
        std::fprintf(stderr, "cars: usage: cars OUT_DIR [CAR_ID...]\n");
        return 2;
    }
    std::vector<int> ids;
    for (size_t i = 1; i < ARGS.size(); ++i) {
        try {
            ids.push_back(std::stoi(ARGS[i]));
        } catch (const std::exception&) {
            std::fprintf(stderr, "cars: \"%s\" is not a car id\n", ARGS[i].c_str());
            return 2;
        }
    }
    if (ids.empty()) ids = art::car::carModelIds();
    for (int id : ids) {
        std::string error;
        if (!art::car::writeCarAtlases(id, ARGS[0], error)) {
            std::fprintf(stderr, "cars: %s\n", error.c_str());
            return 1;
        }
    }
    std::printf("cars: %zu car atlases at each scale\n", ids.size());
    return 0;
}

tools::ToolRegistrar registrar("cars", "draw the car atlases: OUT_DIR [CAR_ID...]", drawCars);

} // namespace
