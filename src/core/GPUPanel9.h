#pragma once
// STAND-IN until the nine-slice panels land: only the shared default margin, which the text cut-outs of
// the atlases read. The panels' own issue replaces this file (and GPUPanel9.cpp) with the real class.
#include "utils/Margin.h"

class GPUPanel9 {
public:
    // 0 on all sides until the engine sets 8 x SCALE.
    static Margin defaultMargin;
};
