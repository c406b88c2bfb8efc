#pragma once
// One sub-texture of an atlas: where its pixels lie in the atlas (rect), the untrimmed frame around them,
// and the texture coordinates a layer copies into its vertices. Scrolling layers rewrite uv in place.
#include "utils/Utils.h"

#include <pugixml.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string>

class GPUAtlas;

class GPUTexture {
public:
    using UV = std::array<double, 8>;

    GPUTexture(GPUAtlas* ATLAS, std::optional<std::string> NAME, const Utils::Rect& FRAME,
               const Utils::Rect& RECT, std::shared_ptr<pugi::xml_document> DATA = nullptr);

    // The corners of RECT in an atlas of WIDTH x HEIGHT pixels: left-bottom, left-top, right-top,
    // right-bottom, as (u, v) pairs, v 0 at the top row. All 0 for an atlas without a size.
    static UV uvOf(const Utils::Rect& RECT, double WIDTH, double HEIGHT);

    // The region (X, Y, W, H) in this texture's frame coordinates, clipped to the stored pixels; the
    // result belongs to the caller.
    std::shared_ptr<GPUTexture> getSubTexture(double X, double Y, double W, double H) const;
    // Same atlas and name, own frame, rect and coordinates, and a deep copy of data.
    std::shared_ptr<GPUTexture> clone() const;
    void destroy();
    std::string toString() const;

    // The attached bitmap-font element (`font`), or an empty node.
    pugi::xml_node dataNode() const;

    // Not owned: the atlas owns its sub-textures and destroys them with itself.
    GPUAtlas* atlas = nullptr;
    // None for the whole-image default texture of an atlas without table.
    std::optional<std::string> name;
    // A document whose one child is the `font` element; null when none.
    std::shared_ptr<pugi::xml_document> data;
    Utils::Rect frame;
    Utils::Rect rect;
    UV uv{};
};
