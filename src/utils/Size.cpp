/*
 * Multiplies both sides by one factor, chainable, and formats them as bracketed text.
 */
#include "utils/Size.h"

#include "utils/NumberText.h"

Size& Size::scale(double FACTOR) {
    width *= FACTOR;
    height *= FACTOR;
    return *this;
}

std::string Size::toString() const {
    return "[width: " + numberToText(width) + ", height: " + numberToText(height) + "]";
}
