/*
 * Describes a region of an atlas and derives its texture coordinates, either for the whole region
 * or for a part cut out of it. The rect is in atlas units, while the frame is the logical box
 * around it, whose negative offset stands for an empty margin at the left or top.
 */
#include "core/GPUTexture.h"

#include "core/GPUAtlas.h"
#include "utils/NumberText.h"

#include <algorithm>

namespace {

std::shared_ptr<pugi::xml_document> copyOf(const std::shared_ptr<pugi::xml_document>& DATA) {
    if (!DATA) return nullptr;
    auto copy = std::make_shared<pugi::xml_document>();
    // An XML document cannot be copied directly, so its top nodes are copied deeply one by one; a
    // clone's data is then independent.
    for (auto child : DATA->children())
        copy->append_copy(child);
    return copy;
}

std::string rectText(const Utils::Rect& R) {
    return "x=" + numberToText(R.x) + ", y=" + numberToText(R.y) + ", w=" + numberToText(R.width) +
           ", h=" + numberToText(R.height);
}

} // namespace

GPUTexture::GPUTexture(GPUAtlas* ATLAS, std::optional<std::string> NAME, const Utils::Rect& FRAME,
                       const Utils::Rect& RECT, std::shared_ptr<pugi::xml_document> DATA)
    : atlas(ATLAS), name(std::move(NAME)), data(std::move(DATA)), frame(FRAME), rect(RECT) {
    if (atlas) uv = uvOf(rect, atlas->width, atlas->height);
}

GPUTexture::UV GPUTexture::uvOf(const Utils::Rect& R, double W, double H) {
    if (!(W > 0) || !(H > 0)) return {};
    double l = R.x / W, t = R.y / H, r = R.x / W + R.width / W, b = R.y / H + R.height / H;
    // Corners run bottom left, top left, top right, bottom right. A rect at x 32, width 64 in a
    // 128 wide atlas gives 0.25 and 0.75.
    return {l, b, l, t, r, t, r, b};
}

std::shared_ptr<GPUTexture> GPUTexture::getSubTexture(double X, double Y, double W, double H) const {
    Utils::Rect f{std::min(0.0, frame.x + X), std::min(0.0, frame.y + Y), W, H};
    Utils::Rect r;
    r.x = std::max(rect.x, rect.x + frame.x + X);
    r.y = std::max(rect.y, rect.y + frame.y + Y);
    // With rect.x 100, width 20 and frame.x -4, cutting X 0, W 10 gives f.x -4, r.x 100 and right
    // 106: four empty columns, then six of picture.
    double right = std::min(r.x + f.x + W, rect.x + rect.width);
    double bottom = std::min(r.y + f.y + H, rect.y + rect.height);
    r.width = right - r.x;
    r.height = bottom - r.y;
    auto sub = std::make_shared<GPUTexture>(nullptr, name, f, r);
    sub->atlas = atlas;
    if (atlas) sub->uv = uvOf(r, atlas->width, atlas->height);
    return sub;
}

std::shared_ptr<GPUTexture> GPUTexture::clone() const {
    // Built without an atlas so that the constructor computes no coordinates; the stored ones are
    // copied below.
    auto copy = std::make_shared<GPUTexture>(nullptr, name, frame, rect, copyOf(data));
    copy->atlas = atlas;
    copy->uv = uv;
    return copy;
}

void GPUTexture::destroy() {
    name.reset();
    frame = {};
    rect = {};
    uv = {};
    atlas = nullptr;
}

pugi::xml_node GPUTexture::dataNode() const {
    return data ? data->first_child() : pugi::xml_node();
}

std::string GPUTexture::toString() const {
    std::string coords;
    for (std::size_t i = 0; i < uv.size(); ++i)
        coords += (i ? "," : "") + numberToText(uv[i]);
    return "[GPUTexture name:" + name.value_or("null") + ", atlas: " + (atlas ? atlas->id() : "null") +
           ", frame:(" + rectText(frame) + "), rect:(" + rectText(rect) + "), uv:(" + coords + ")]";
}
