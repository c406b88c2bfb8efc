/*
 * Sets, scales and prints four margins, with numberToText keeping whole values short: "10", not
 * "10.000000".
 */
#include "utils/Margin.h"

#include "utils/NumberText.h"

Margin::Margin(double TOP, double RIGHT, double BOTTOM, double LEFT) {
    setValues(TOP, RIGHT, BOTTOM, LEFT);
}

// Replaces all four sides: an argument left out becomes 0 and does not keep its old value.
void Margin::setValues(double TOP, double RIGHT, double BOTTOM, double LEFT) {
    top = TOP;
    right = RIGHT;
    bottom = BOTTOM;
    left = LEFT;
}

Margin& Margin::scale(double FACTOR) {
    top *= FACTOR;
    bottom *= FACTOR;
    left *= FACTOR;
    right *= FACTOR;
    return *this;
}

std::string Margin::toString() const {
    return "[top: " + numberToText(top) + ", right: " + numberToText(right) +
           ", bottom: " + numberToText(bottom) + ", left: " + numberToText(left) + "]";
}
