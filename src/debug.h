#pragma once
// The game's log. Writes only while Model::DEBUG is on: one line "<ms since start> :  a,b,c" to the debug
// output, and the same arguments (as texts) to the forwarder, through which the model passes them on to the
// native library once it is ready. Never fails, never throws; callable from any thread.
#include "utils/TextForm.h"

#include <functional>
#include <string>
#include <vector>

// Where the lines go; stderr unless replaced (tests capture it here).
using DebugOutput = std::function<void(const std::string& LINE)>;
// Receives each logged argument list as texts; installed by the engine, which checks that its model is ready
// before handing the arguments to Model::sendDebug.
using DebugForwarder = std::function<void(const std::vector<std::string>& ARGS)>;

void setDebugOutput(DebugOutput OUTPUT);
void setDebugForwarder(DebugForwarder FORWARDER);
// Test hook: stderr output, no forwarder.
void resetDebug();

// Writes a line of already converted arguments (what debug() ends in).
void debugTexts(const std::vector<std::string>& ARGS);
bool debugEnabled();

// The developer console: written whatever the traces switch says, to the same output, and never forwarded
// to the native library (a line the native side sent us must not go back to it).
void trace(const std::string& LINE);

// One argument's text form; a value whose own toString or operator<< throws reads as "[object]", so logging
// it cannot take the caller down.
template <typename T> std::string debugText(const T& VALUE) {
    try {
        return toText(VALUE);
    } catch (...) {
        return "[object]";
    }
}

template <typename... Args> void debug(const Args&... ARGS) {
    if (!debugEnabled()) return;
    debugTexts(std::vector<std::string>{debugText(ARGS)...});
}
