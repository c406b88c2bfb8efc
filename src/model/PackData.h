#pragma once
// STAND-IN until the game model lands: only what the car, road and track records read of a pack. The model's
// own issue replaces this file with the real pack record.
#include <filesystem>

class PackData {
public:
    PackData(int ID, std::filesystem::path PACK_ROOT) : id(ID), packRoot(std::move(PACK_ROOT)) {}

    int id;
    // The folder that holds the pack's files.
    std::filesystem::path packRoot;
};
