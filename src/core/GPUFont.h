#pragma once
// STAND-IN until the fonts land: only what the resource manager's font registry uses, the id a font is
// registered under and dispose(). The fonts' own issue replaces this file with the real class (and adapts
// the one helper in tests/core/GPUManagerTest.cpp that makes fonts).
#include <string>

class GPUFont {
public:
    explicit GPUFont(std::string ID) : id(std::move(ID)) {}
    // Drops what the font holds, its id included.
    void dispose() { id.clear(); }

    std::string id;
};
