#pragma once
// Where pages come from, by id, so the engine opens and rebuilds pages it does not know: each page's own
// code defines its maker. An unknown id (one without a maker) gives an empty placeholder page that says so in
// the log and is ready at once.
#include "pages/PageBase.h"

#include <any>
#include <functional>
#include <memory>
#include <string>

class PageFactory {
public:
    // DATA: the pack id (int) for "tracks", the track (TrackData*) for "game". FLAG: enter from the left
    // for "tracks", skip the start overlay for "game".
    using Maker = std::function<std::shared_ptr<PageBase>(const std::any& DATA, bool FLAG)>;

    static void define(const std::string& ID, Maker MAKER);
    static std::shared_ptr<PageBase> make(const std::string& ID, const std::any& DATA = {},
                                          bool FLAG = false);
    // Test hook: every maker removed.
    static void reset();
};
