#pragma once
// Places rectangles in a bin of fixed size by best area fit over the maximal free rectangles. Placement looks
// only at each free rectangle's top-left corner and never rotates; the order of the free list breaks ties,
// so it is kept exactly (see setNode).
#include "utils/MaxRectsNode.h"

#include <memory>
#include <optional>
#include <vector>

class MaxRects {
public:
    struct FreeRect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        int right() const { return x + width; }
        int bottom() const { return y + height; }
        bool operator==(const FreeRect&) const = default;
    };

    MaxRects(int WIDTH, int HEIGHT);

    // Places NODE at (X, Y) without searching (pictures already in an atlas) and returns it.
    std::shared_ptr<MaxRectsNode> setNode(std::shared_ptr<MaxRectsNode> NODE, int X, int Y);
    // Best area fit; null (logged, and kept in nodesFail) when the node fits nowhere.
    std::shared_ptr<MaxRectsNode> insert(std::shared_ptr<MaxRectsNode> NODE);
    bool hasFailedNodes() const { return nodesFail.has_value(); }
    void destroy();

    const std::vector<FreeRect>& freeRects() const { return _free; }

    int width;
    int height;
    std::vector<std::shared_ptr<MaxRectsNode>> nodes;
    // Made at the first failure.
    std::optional<std::vector<std::shared_ptr<MaxRectsNode>>> nodesFail;

private:
    void split(const MaxRectsNode& NODE);
    void prune();

    std::vector<FreeRect> _free;
    // Where the pieces of the last split begin in _free.
    std::size_t _firstNew = 0;
};
