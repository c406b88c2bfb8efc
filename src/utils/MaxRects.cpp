#include "utils/MaxRects.h"

#include "debug.h"

#include <cstdint>

namespace {

bool inside(const MaxRects::FreeRect& A, const MaxRects::FreeRect& B) {
    return A.x >= B.x && A.y >= B.y && A.right() <= B.right() && A.bottom() <= B.bottom();
}

} // namespace

MaxRects::MaxRects(int WIDTH, int HEIGHT) : width(WIDTH), height(HEIGHT) {
    if (WIDTH > 0 && HEIGHT > 0) _free.push_back({0, 0, WIDTH, HEIGHT});
}

std::shared_ptr<MaxRectsNode> MaxRects::setNode(std::shared_ptr<MaxRectsNode> NODE, int X, int Y) {
    if (!NODE) return nullptr;
    NODE->x = X;
    NODE->y = Y;
    split(*NODE);
    prune();
    nodes.push_back(NODE);
    return NODE;
}

std::shared_ptr<MaxRectsNode> MaxRects::insert(std::shared_ptr<MaxRectsNode> NODE) {
    if (!NODE) return nullptr;
    const std::int64_t area = std::int64_t(NODE->width) * NODE->height;
    std::int64_t best = INT32_MAX;
    const FreeRect* winner = nullptr;
    for (const auto& f : _free) {
        if (f.width < NODE->width || f.height < NODE->height) continue;
        std::int64_t score = std::int64_t(f.width) * f.height - area;
        if (score < best) {
            best = score;
            winner = &f;
        }
    }
    if (!winner) {
        if (!nodesFail) nodesFail.emplace();
        nodesFail->push_back(NODE);
        debug("*** NO NODE INSERTION ***", NODE->name, NODE->width, NODE->height);
        return nullptr;
    }
    int x = winner->x, y = winner->y;
    return setNode(std::move(NODE), x, y);
}

void MaxRects::split(const MaxRectsNode& NODE) {
    const int nl = NODE.x, nt = NODE.y, nr = NODE.x + NODE.width, nb = NODE.y + NODE.height;
    // Only the rectangles that were there before; the parts appended here are not examined again.
    std::size_t count = _free.size();
    for (std::size_t i = 0; i < count;) {
        FreeRect f = _free[i];
        if (nl >= f.right() || nr <= f.x || nt >= f.bottom() || nb <= f.y) {
            ++i;
            continue;
        }
        _free.erase(_free.begin() + static_cast<std::ptrdiff_t>(i));
        --count;
        if (nt > f.y) _free.push_back({f.x, f.y, f.width, nt - f.y});
        if (nb < f.bottom()) _free.push_back({f.x, nb, f.width, f.bottom() - nb});
        if (nl > f.x) _free.push_back({f.x, f.y, nl - f.x, f.height});
        if (nr < f.right()) _free.push_back({nr, f.y, f.right() - nr, f.height});
    }
    _firstNew = count;
}

// Gives what comparing every pair in list order gives (each rectangle inside another goes; of two equal ones
// the earlier), but compares only the pieces the split appended: the rectangles before them were pruned
// after the last placement, and none of them can lie inside a piece, which lies inside a rectangle that
// none of them lay inside. So only pieces go, and the survivors keep their order.
void MaxRects::prune() {
    const std::size_t size = _free.size();
    std::vector<bool> drop(size, false);
    bool any = false;
    for (std::size_t n = _firstNew; n < size; ++n)
        for (std::size_t m = 0; m < size; ++m) {
            if (m == n || !inside(_free[n], _free[m])) continue;
            if (_free[n] == _free[m] && m < n) continue; // the earlier of two equal ones goes, not this one
            drop[n] = any = true;
            break;
        }
    if (!any) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < size; ++i)
        if (!drop[i]) _free[kept++] = _free[i];
    _free.resize(kept);
}

void MaxRects::destroy() {
    _free.clear();
    nodes.clear();
    nodesFail.reset();
}
