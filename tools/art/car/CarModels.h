#pragma once
// The little 3D models of the cars the demo races. Units are on-screen world pixels of the track plane
// (lanes run 46 apart); x points forward, y across, z up. The origin is the guide pin, the rail point
// the race pins the car's head to: the body trails behind it.
#include "art/car/Raster3D.h"

#include <string>
#include <vector>

namespace art::car {

struct CarModel {
    int id = 0;
    std::string look;
    std::vector<Part> parts;
    // The soft ground shadow: a rounded rectangle along the car's axis.
    double shadowX = -22, shadowHalfLength = 28, shadowHalfWidth = 14, shadowAlpha = 0.35;
    // The loop animations that ride on the car: an antenna, a wake (none, or m frames).
    int antennaFrames = 0;
    int wakeFrames = 0;
};

// The car ids that have a model, in id order.
std::vector<int> carModelIds();
// The model of a car id; an empty model (no parts) for any other id.
CarModel buildCarModel(int ID);

} // namespace art::car
