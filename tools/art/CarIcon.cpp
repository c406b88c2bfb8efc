/*
 * Builds the model for a car id and draws it as a still in the icon frame, 128 by 80 pixels at
 * SCALE 2; a model without parts yields an empty bitmap.
 */
#include "art/CarIcon.h"

#include "art/car/CarArt.h"

#include <cmath>

namespace art {

std::vector<int> carIconIds() {
    return car::carModelIds();
}

platform::Bitmap drawCarIcon(int ID, double SCALE) {
    const car::CarModel model = car::buildCarModel(ID);
    if (model.parts.empty()) return {};
    const int w = static_cast<int>(std::lround(CAR_ICON_WIDTH * SCALE));
    const int h = static_cast<int>(std::lround(CAR_ICON_HEIGHT * SCALE));
    return car::drawCarStill(model, car::ICON_HEADING, w, h, 1.5 * SCALE, SCALE);
}

} // namespace art
