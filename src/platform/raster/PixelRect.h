#pragma once

#include <algorithm>

namespace platform {

// A rectangle of whole pixels; width or height of 0 or less is empty.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool isEmpty() const { return width <= 0 || height <= 0; }

    PixelRect intersection(const PixelRect& OTHER) const {
        int left = std::max(x, OTHER.x);
        int top = std::max(y, OTHER.y);
        int r = std::min(right(), OTHER.right());
        int b = std::min(bottom(), OTHER.bottom());
        if (r <= left || b <= top) return {};
        return {left, top, r - left, b - top};
    }

    bool operator==(const PixelRect&) const = default;
};

} // namespace platform
