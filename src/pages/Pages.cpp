#include "pages/Pages.h"

#include "pages/PageFactory.h"

void registerPages() {
    // One line a page: PageFactory::define("<id>", maker).
}
