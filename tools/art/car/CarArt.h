#pragma once
// The pictures of a car's atlas: the 91 direction frames of its body, the brake lights, and the extras
// the race's car layers show for its id (light bar, antenna, boost flames, exhaust fire, sail, wake).
#include "art/AtlasWriter.h"
#include "art/car/CarModels.h"

#include <filesystem>
#include <string>
#include <vector>

namespace art::car {

inline constexpr int CAR_FRAMES = 91;
// Sprites draw every car at this scale: the pictures are that much larger than the car on screen.
inline constexpr double CAR_SPRITE_SCALE = 0.85;

// Heading (radians, as the race gives it: the car runs along (sin w, cos w) of the track plane) shown by
// direction frame K, unmirrored. The car layers pick frame (405 - w in degrees) mod 360 / 2, mirrored
// above 90, so frame K shows 45 - 2K degrees: K 0 nose down the screen, 45 to the left, 90 up.
double frameHeading(int K);

// The name of frame N of a set: PREFIX and N with at least two digits ("car_000" 7 gives "car_00007").
std::string frameName(const std::string& PREFIX, int N);

// Where a picture's anchor (its frame centre) lies on screen from the car's pin, in design pixels,
// for a set whose offset the car layer turns with the heading (sail, antenna, wake): ox = cos(-w - pi/4)
// X, oy = sin(-w - pi/4) X / 2 + Y.
void turnedOffset(double HEADING, double X, double Y, double& OX, double& OY);

// Every picture of the car's atlas at asset scale SCALE (0.5, 1, 2), named as the car layers read them.
// Frames are drawn on up to THREADS threads (0: the machine's count); the result does not depend on it.
std::vector<Picture> drawCarPictures(const CarModel& CAR, double SCALE, int THREADS = 0);

// The car's atlas "car<id>" for each scale under OUT/packs/p0/<scale>/; false with ERROR naming the atlas
// when a car's set does not fit one page of MAX_SIDE.
bool writeCarAtlases(int ID, const std::filesystem::path& OUT, std::string& ERROR, int MAX_SIDE = 2048,
                     int THREADS = 0);

// The heading the track-grid icon shows (down and to the right, mostly from the side).
inline constexpr double ICON_HEADING = 1.92;
// Renders the whole car (body, decor, sail, antenna; no flames) at HEADING into a WIDTH x HEIGHT frame,
// fitted with MARGIN pixels around it. For the icons.
platform::Bitmap drawCarStill(const CarModel& CAR, double HEADING, int WIDTH, int HEIGHT, double MARGIN,
                              double SCALE);

} // namespace art::car
