/*
 * Fills the factory's table with one maker per page; makers that need data check its type
 * themselves.
 */
#include "pages/Pages.h"

#include "model/TrackData.h"
#include "pages/PageFactory.h"
#include "pages/game/PageGame.h"
#include "pages/main/PageMain.h"
#include "pages/packs/PagePacks.h"
#include "pages/tracks/PageTracks.h"

#include <memory>

void registerPages() {
    // One line a page: PageFactory::define("<id>", maker).
    PageFactory::define("packs", [](const std::any&, bool) { return std::make_shared<PagePacks>(); });
    PageFactory::define(PageGame::ID, [](const std::any& DATA, bool FLAG) -> std::shared_ptr<PageBase> {
        // The pointer form of any_cast gives null instead of throwing when DATA is empty or holds
        // another type. The null page returned then makes the factory fall back to its
        // placeholder.
        TrackData* const* track = std::any_cast<TrackData*>(&DATA);
        return track && *track ? std::make_shared<PageGame>(*track, FLAG) : nullptr;
    });
    PageFactory::define(PageTracks::ID, [](const std::any& DATA, bool FLAG) {
        // Without an int the page still opens, with -1 as its pack.
        const int* pack = std::any_cast<int>(&DATA);
        return std::make_shared<PageTracks>(pack ? *pack : -1, FLAG);
    });
    PageFactory::define(PageMain::ID, [](const std::any&, bool) { return std::make_shared<PageMain>(); });
}
