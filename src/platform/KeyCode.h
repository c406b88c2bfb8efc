#pragma once

namespace platform {

// The key codes the game's key handlers compare with. The desktop runtime maps its keyboard onto them;
// Escape arrives as BACK.
class KeyCode {
public:
    static constexpr int BACKSPACE = 8;
    static constexpr int TAB = 9;
    static constexpr int ENTER = 13;
    static constexpr int SHIFT = 16;
    static constexpr int CONTROL = 17;
    static constexpr int ALTERNATE = 18;
    static constexpr int SPACE = 32;
    static constexpr int PAGE_UP = 33;
    static constexpr int PAGE_DOWN = 34;
    static constexpr int END = 35;
    static constexpr int HOME = 36;
    static constexpr int LEFT = 37;
    static constexpr int UP = 38;
    static constexpr int RIGHT = 39;
    static constexpr int DOWN = 40;
    static constexpr int DELETE = 46;
    static constexpr int NUMBER_0 = 48; // NUMBER_0 + n for the digit n
    static constexpr int A = 65;        // A + n for the n-th letter
    static constexpr int Q = 81, W = 87, E = 69, R = 82, T = 84, Z = 90, U = 85, I = 73, O = 79, P = 80,
                         S = 83, D = 68;
    static constexpr int NUMPAD_0 = 96;
    static constexpr int F1 = 112; // F1 + n - 1 for Fn, up to F12
    static constexpr int F2 = 113;
    static constexpr int BACK = 16777238;
};

} // namespace platform
