#pragma once
// STAND-IN until the texts land: only the text settings the stage copies into its text constants, and the
// colour numbers a text sprite's variable names. The texts' own issue replaces this file (and GPUText.cpp)
// with the real class.
class GPUText {
public:
    static constexpr int WHITE = 4;
    static constexpr int RED = 5;
    static constexpr int GREEN = 6;
    static constexpr int BLUE = 7;

    static double BASE;
    static double SMOOTHING;
    static double OUTLINE;
    static double OUTLINE_ALPHA;
};
