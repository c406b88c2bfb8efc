#pragma once
// Developer overlay of the frame rate: counts the display frames and, once a second, scrolls a 65 x 21
// graph one pixel to the right with the new rate as a yellow dot and updates its text line.
#include "platform/raster/Bitmap.h"

#include <memory>
#include <string>

class FPSDisplay {
public:
    static constexpr int WIDTH = 65;
    static constexpr int HEIGHT = 36;
    static constexpr int GRAPH_HEIGHT = 21;
    static constexpr int GRAPH_TOP = 15;

    // Follows the runtime's frames while a platform exists.
    FPSDisplay();
    ~FPSDisplay();
    FPSDisplay(const FPSDisplay&) = delete;
    FPSDisplay& operator=(const FPSDisplay&) = delete;

    // One display frame.
    void onFrame();
    void destroy();

    const std::string& text() const { return _text; }
    const platform::Bitmap& graph() const { return _graph; }
    // The whole box as it shows: black at 75 % opacity, the graph 15 pixels down (the text line is drawn by
    // whoever shows the box).
    platform::Bitmap picture() const;

private:
    platform::Bitmap _graph{WIDTH, GRAPH_HEIGHT, true, 0x00000000};
    std::string _text;
    int _frames = 0;
    double _lastUpdate = 0;
    bool _listening = false;
};
