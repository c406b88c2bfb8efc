#pragma once
// Panel margins. Fields are held top, bottom, left, right, but every operation takes them clockwise from the
// top (top, right, bottom, left), so use the constructor, never brace-initialise the fields.
#include <string>

class Margin {
public:
    explicit Margin(double TOP = 0, double RIGHT = 0, double BOTTOM = 0, double LEFT = 0);

    void setValues(double TOP = 0, double RIGHT = 0, double BOTTOM = 0, double LEFT = 0);
    double horizontal() const { return left + right; }
    double vertical() const { return top + bottom; }
    // In place; returns this margin so one can be made and scaled in one expression.
    Margin& scale(double FACTOR);
    std::string toString() const;

    double top = 0;
    double bottom = 0;
    double left = 0;
    double right = 0;
};
