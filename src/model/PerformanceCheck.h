#pragma once
// STAND-IN until the quality levels land: the in-race watch's operations the engine and the race page call,
// doing nothing but the two developer steps. Its own issue replaces this file (and PerformanceCheck.cpp).
class PerformanceCheck {
public:
    static bool enabled;
    void step() {}
    void stop() {}
    void activate() {}
    void deactivate() {}
    void qualityRaise();
    void qualityLower();
    void destroy() {}
};
