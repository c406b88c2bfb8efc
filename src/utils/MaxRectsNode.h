#pragma once
#include <string>

// One rectangle to place in a MaxRects bin; the packer sets its position.
class MaxRectsNode {
public:
    MaxRectsNode(std::string NAME, int WIDTH, int HEIGHT)
        : name(std::move(NAME)), width(WIDTH), height(HEIGHT) {}

    void destroy() {}

    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
