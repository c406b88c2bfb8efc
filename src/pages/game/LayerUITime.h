#pragma once
// The race clock and the lap counter, in the gui atlas's digit fonts over the HUD's time panel. Both are
// laid out once from a template; a change only hands glyph sprites new pictures. A layer of its own, so the
// clock's change every frame re-uploads only these few quads.
#include "core/GPULayer.h"

#include <cstdint>
#include <memory>

class GPUFont;
class GPUText;

class LayerUITime : public GPULayer {
public:
    // The fonts the race page registers over the gui atlas's digit sheets.
    static inline const char* FONT_BLUE = "font20BlueTime";
    static inline const char* FONT_RED = "font20RedTime";

    explicit LayerUITime(std::shared_ptr<GPUAtlas> ATLAS);

    // "mm:ss.t"; the minutes wrap at 100.
    void setTime(std::uint32_t FRAMES);
    // "l/t", each number modulo 10.
    void setLaps(int LAPS, int TOTAL);
    void destroy() override;

    // "00:00.0" and "0/0"; never null while the layer lives.
    GPUText* txtTime = nullptr;
    GPUText* txtLaps = nullptr;

private:
    std::shared_ptr<GPUFont> _fontBlue;
    std::shared_ptr<GPUFont> _fontRed;
};
