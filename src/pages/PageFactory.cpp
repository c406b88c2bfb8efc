#include "pages/PageFactory.h"

#include "debug.h"

#include <map>
#include <utility>

namespace {

std::map<std::string, PageFactory::Maker>& makers() {
    static std::map<std::string, PageFactory::Maker> table;
    return table;
}

// Stands for a page of an unknown id (every page of the game has its maker). The log line keeps its wording:
// the end-to-end test looks for it.
class PagePlaceholder : public PageBase {
public:
    PagePlaceholder(const std::string& ID, const std::any& DATA) : PageBase(ID) { constructorData = DATA; }
    void init(std::function<void()> ON_COMPLETE) override {
        PageBase::init(std::move(ON_COMPLETE));
        debug("Page \"" + id + "\" is not built yet: an empty page is shown");
        signalComplete.dispatch();
    }
};

} // namespace

void PageFactory::define(const std::string& ID, Maker MAKER) {
    makers()[ID] = std::move(MAKER);
}

std::shared_ptr<PageBase> PageFactory::make(const std::string& ID, const std::any& DATA, bool FLAG) {
    auto found = makers().find(ID);
    if (found != makers().end() && found->second) {
        if (auto page = found->second(DATA, FLAG)) return page;
        debug("PageFactory: the maker of \"" + ID + "\" made no page");
    }
    return std::make_shared<PagePlaceholder>(ID, DATA);
}

void PageFactory::reset() {
    makers().clear();
}
