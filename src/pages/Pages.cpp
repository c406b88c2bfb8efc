#include "pages/Pages.h"

#include "pages/PageFactory.h"
#include "pages/packs/PagePacks.h"

#include <memory>

void registerPages() {
    // One line a page: PageFactory::define("<id>", maker).
    PageFactory::define("packs", [](const std::any&, bool) { return std::make_shared<PagePacks>(); });
}
