/*
 * Both writers follow one path: copy the installed callbacks under the mutex, release it, then run
 * the copies, falling back to stderr when no output is set. The setters take the same mutex, so a
 * callback may be replaced while another thread is logging, and a line already under way still
 * goes to the old one.
 */
#include "debug.h"

#include "model/Model.h"
#include "platform/Clock.h"

#include <cstdio>
#include <mutex>

namespace {

struct DebugState {
    std::mutex mutex;
    DebugOutput output;
    DebugForwarder forwarder;
};

// Built on first use, so code running during static initialisation elsewhere can log too.
DebugState& state() {
    static DebugState s;
    return s;
}

} // namespace

void setDebugOutput(DebugOutput OUTPUT) {
    std::lock_guard lock(state().mutex);
    state().output = std::move(OUTPUT);
}

void setDebugForwarder(DebugForwarder FORWARDER) {
    std::lock_guard lock(state().mutex);
    state().forwarder = std::move(FORWARDER);
}

void resetDebug() {
    std::lock_guard lock(state().mutex);
    state().output = nullptr;
    state().forwarder = nullptr;
}

bool debugEnabled() {
    return Model::DEBUG;
}

void debugTexts(const std::vector<std::string>& ARGS) {
    if (!Model::DEBUG) return;
    // With arguments "a" and "b" at 1500 ms the line reads "1500 :  a,b".
    std::string line = numberToText(platform::Clock::getTimer()) + " :  ";
    for (std::size_t i = 0; i < ARGS.size(); ++i) {
        if (i) line += ',';
        line += ARGS[i];
    }
    DebugOutput output;
    DebugForwarder forwarder;
    {
        std::lock_guard lock(state().mutex);
        output = state().output;
        forwarder = state().forwarder;
    }
    // Called outside the lock: a forwarder or output may log in turn.
    try {
        if (output) {
            output(line);
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
        }
        // Shares the try block with the output, so an output that throws also keeps these
        // arguments from the forwarder.
        if (forwarder) forwarder(ARGS);
    } catch (...) {
        // The log must never take the caller down.
    }
}

void trace(const std::string& LINE) {
    DebugOutput output;
    {
        std::lock_guard lock(state().mutex);
        output = state().output;
    }
    try {
        if (output) {
            output(LINE);
        } else {
            std::fprintf(stderr, "%s\n", LINE.c_str());
            std::fflush(stderr);
        }
    } catch (...) {
    }
}
