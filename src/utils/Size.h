#pragma once
// A width and a height (cut-out sizes, panel sizes).
#include <string>

class Size {
public:
    explicit Size(double WIDTH = 0, double HEIGHT = 0) : width(WIDTH), height(HEIGHT) {}

    void setValues(double WIDTH = 0, double HEIGHT = 0) {
        width = WIDTH;
        height = HEIGHT;
    }
    // In place; returns this size.
    Size& scale(double FACTOR);
    std::string toString() const;

    double width = 0;
    double height = 0;
};
