#pragma once

#include <cstdint>
#include <string>

// One row of the device table: a model identifier (lower-cased), its quality level and, optionally, the
// native screen size (longer side, shorter side) it needs; -1 matches any.
class Device {
public:
    Device(std::string NAME, std::int32_t RATE, const std::string& ROOT_ID, std::int32_t WIDTH = -1,
           std::int32_t HEIGHT = -1);

    std::string name;
    std::string rootId;
    std::int32_t rate;
    std::int32_t width;
    std::int32_t height;

    std::string toString() const;
};
