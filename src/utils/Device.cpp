/*
 * Holds a table row whose identifier is lower-cased once on construction, so later lookups can use
 * plain equality.
 */
#include "utils/Device.h"

#include <algorithm>

Device::Device(std::string NAME, std::int32_t RATE, const std::string& ROOT_ID, std::int32_t WIDTH,
               std::int32_t HEIGHT)
    : name(std::move(NAME)), rootId(ROOT_ID), rate(RATE), width(WIDTH), height(HEIGHT) {
    // Only A to Z change: "GT-I9295" becomes "gt-i9295".
    std::transform(rootId.begin(), rootId.end(), rootId.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
}

std::string Device::toString() const {
    return "[Device name:'" + name + "' rate:" + std::to_string(rate) + "]";
}
