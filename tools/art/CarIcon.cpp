#include "art/CarIcon.h"

#include "art/car/CarArt.h"

#include <cmath>

namespace art {

std::vector<int> carIconIds() {
    return carModelIds();
}

platform::Bitmap drawCarIcon(int ID, double SCALE) {
    const CarModel car = buildCarModel(ID);
    if (car.parts.empty()) return {};
    const int w = static_cast<int>(std::lround(CAR_ICON_WIDTH * SCALE));
    const int h = static_cast<int>(std::lround(CAR_ICON_HEIGHT * SCALE));
    return drawCarStill(car, ICON_HEADING, w, h, 1.5 * SCALE, SCALE);
}

} // namespace art
