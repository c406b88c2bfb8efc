/*
 * Supplies an atlas of translated words cut into a panel picture, from the disk cache when
 * possible and freshly drawn otherwise. obtain() picks the way: readPair() loads the cached table
 * and image, and onPairRead() checks them and falls back to loadPanel() when they do not fit
 * together. On the drawing way onPanel() has build() find a canvas large enough and write() store
 * the result. Both ways end in finish(), which hands the atlas to the caller. Loading is
 * asynchronous, so its callbacks carry a weak reference to _alive, which destroy() replaces to
 * cancel them.
 */
#include "pages/CachedTextAtlas.h"

#include "Engine.h"
#include "core/GPUFont.h"
#include "core/GPUManager.h"
#include "debug.h"
#include "platform/Platform.h"
#include "platform/files/AsyncFiles.h"
#include "platform/raster/Png.h"
#include "translations/Translation.h"
#include "utils/QueueItemLocalBitmap.h"
#include "utils/QueueItemLocalData.h"
#include "utils/QueueLoader.h"
#include "utils/Utf16.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace {

// Without a platform there is no cache folder; callers then treat the pair as absent and write
// nothing.
std::optional<std::filesystem::path> cacheFile(const std::string& NAME) {
    platform::Platform* host = platform::Platform::instance();
    if (!host) return std::nullopt;
    return host->folders().cache / NAME;
}

// The table must name at least one picture and keep every picture inside the image.
bool pairFits(const pugi::xml_document& XML, const platform::Bitmap& IMAGE) {
    pugi::xml_node root = XML.child("TextureAtlas");
    if (!root || !root.child("SubTexture")) return false;
    for (pugi::xml_node sub : root.children("SubTexture")) {
        // A missing number reads as -1 and so fails the range check. A picture at x 500 with width
        // 20 is refused in an image 512 wide, since 520 lies beyond the edge.
        const double x = sub.attribute("x").as_double(-1), y = sub.attribute("y").as_double(-1);
        const double w = sub.attribute("width").as_double(-1), h = sub.attribute("height").as_double(-1);
        if (!sub.attribute("name") || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > IMAGE.width() ||
            y + h > IMAGE.height())
            return false;
    }
    return true;
}

// Beside the file first and renamed over it, so a failed write never leaves half a table.
bool writeText(const std::filesystem::path& FILE, const std::string& TEXT) {
    const std::filesystem::path temporary = FILE.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(TEXT.data(), static_cast<std::streamsize>(TEXT.size()));
        // Flushed before the check, so that an error in writing out buffered bytes shows in the
        // stream's state; the closing scope then releases the file before the rename.
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, FILE, error);
    if (error) std::filesystem::remove(temporary, error);
    return !error;
}

// What the words are punched into when the shipped panel picture cannot be read: a plain light panel.
platform::Bitmap plainPanel() {
    // At scale 0.5 the side is 16 pixels; at 0.1 it would be 3, and the lower bound makes it 8.
    // The fill leaves a transparent border one pixel wide, which that bound keeps from eating up
    // the panel.
    const int side = std::max(8, static_cast<int>(32 * Engine::SCALE));
    platform::Bitmap panel(side, side, true, 0);
    panel.fillRect({1, 1, side - 2, side - 2}, 0xFFF2F5FA);
    return panel;
}

} // namespace

CachedTextAtlas::CachedTextAtlas(std::string KEY, std::vector<TextCutout> CUTOUTS)
    : _key(std::move(KEY)), _cutouts(std::move(CUTOUTS)) {}

CachedTextAtlas::~CachedTextAtlas() {
    destroy();
}

std::vector<TextCutout> CachedTextAtlas::gameWords() {
    // Sizes are in unscaled units; build() multiplies the font size, box and margin by
    // Engine::SCALE.
    const Size box(448, 118);
    const Margin margin(4, 8, 4, 8);
    return {{"epic", Translation::GAME_END_EPIC, 80, box, margin},
            {"nice", Translation::GAME_END_NICE, 80, box, margin},
            {"fine", Translation::GAME_END_FINE, 80, box, margin},
            {"oops", Translation::GAME_END_OOPS, 80, box, margin}};
}

std::vector<TextCutout> CachedTextAtlas::mainPlay() {
    return {{"btnPlay", Translation::MAIN_PLAY, 100, Size(360, 360), Margin(10, 10, 10, 10)}};
}

std::pair<int, int> CachedTextAtlas::canvasSize(int K) {
    // Each step of K doubles one side, the width first: while MAX_SIDE allows it, 16 gives 512 x
    // 256, 17 gives 512 x 512 and 18 gives 1024 x 512. The test on the exponent also keeps the
    // shift from overflowing for a large K.
    auto side = [](int EXPONENT) { return EXPONENT >= 11 ? MAX_SIDE : std::min(MAX_SIDE, 1 << EXPONENT); };
    return {side((K + 2) / 2), side((K + 1) / 2)};
}

std::string CachedTextAtlas::cacheName(const std::string& KEY, const std::string& EXTENSION) {
    // With key "words", version 3 and language "en" the table's name ends in "words_3_en.xml". A
    // pair found under its name is reused as it is, so a changed word, font size or box shows up
    // only once the key or Translation::VERSION changes too.
    return Engine::ASSETS_ROOT + KEY + "_" + std::to_string(Translation::VERSION) + "_" +
           Translation::language + EXTENSION;
}

void CachedTextAtlas::registerFonts(const GPUAtlas& ATLAS) {
    if (!GPUManager::instance) return;
    // Only textures that carry font data become fonts. obtain() clears the registered fonts, so an
    // atlas has to be registered after that call, not before it.
    for (const auto& [name, texture] : ATLAS.textures())
        if (texture->data)
            GPUManager::instance->addFont(
                std::make_shared<GPUFont>(name, texture->data, texture, Engine::SCALE));
}

void CachedTextAtlas::obtain(Callback DONE) {
    // Cancels a request still under way; its callback is dropped without being run.
    destroy();
    _alive = std::make_shared<int>(0);
    _done = std::move(DONE);
    canvasSizes.clear();
    leftOut.clear();
    fromCache = false;
    if (GPUManager::instance) GPUManager::instance->clearFonts();
    auto xml = cacheFile(cacheName(_key, ".xml"));
    auto png = cacheFile(cacheName(_key, ".png"));
    // The error_code overloads make a path that cannot be examined count as missing instead of
    // throwing.
    std::error_code error;
    if (xml && png && std::filesystem::is_regular_file(*xml, error) &&
        std::filesystem::is_regular_file(*png, error))
        readPair(*xml, *png);
    else
        loadPanel();
}

void CachedTextAtlas::destroy() {
    // Expires the weak references in pending queue callbacks, so a report arriving late returns
    // before it touches _queue.
    _alive = std::make_shared<int>(0);
    _done = nullptr;
    retireQueue();
}

void CachedTextAtlas::readPair(const std::filesystem::path& XML, const std::filesystem::path& PNG) {
    _queue = std::make_unique<QueueLoader>();
    _queue->addItem(std::make_shared<QueueItemLocalData>(XML), "xml");
    _queue->addItem(std::make_shared<QueueItemLocalBitmap>(PNG), "png");
    std::weak_ptr<int> alive = _alive;
    // A failed item keeps the queue from reporting loaded, so the last report decides.
    _queue->signalItemLoaded.add([this, alive](QueueItem* ITEM) {
        // The pair is looked at once, on the report of the item added last. This relies on the
        // queue reporting its items in the order they were added.
        if (alive.expired() || ITEM != _queue->getItems().back().get()) return;
        onPairRead();
    });
    _queue->load();
}

void CachedTextAtlas::onPairRead() {
    auto* xmlItem = dynamic_cast<QueueItemLocalData*>(_queue->getItemById("xml").get());
    auto* pngItem = dynamic_cast<QueueItemLocalBitmap*>(_queue->getItemById("png").get());
    auto doc = std::make_shared<pugi::xml_document>();
    // The image is shared and load_buffer() copies the text, so both outlive the queue retired
    // below; xmlItem and pngItem must not be used after that.
    std::shared_ptr<platform::Bitmap> image = pngItem ? pngItem->data : nullptr;
    bool parsed = false;
    if (xmlItem && xmlItem->loaded() && xmlItem->data)
        parsed = doc->load_buffer(xmlItem->data->data(), xmlItem->data->size());
    const std::string where = cacheName(_key, "");
    retireQueue();
    if (!parsed || !image || !pairFits(*doc, *image)) {
        debug("CachedTextAtlas: the cached pair " + where + " does not read as an atlas; drawing it again");
        loadPanel();
        return;
    }
    fromCache = true;
    // The page's atlas load parses the table and uploads it, as for a built one.
    finish(std::make_shared<GPUAtlas>(_key, doc, image, false, false));
}

void CachedTextAtlas::retireQueue() {
    if (!_queue) return;
    _queue->destroy();
    // It may be reporting right now: its memory goes on a later turn.
    std::shared_ptr<QueueLoader> finished(std::move(_queue));
    platform::AsyncFiles::later([finished] {});
}

void CachedTextAtlas::loadPanel() {
    _queue = std::make_unique<QueueLoader>();
    platform::Platform* host = platform::Platform::instance();
    const std::filesystem::path file =
        host ? host->folders().application / (Engine::ASSETS_ROOT + "gui/panelS.png")
             : std::filesystem::path();
    _queue->addItem(std::make_shared<QueueItemLocalBitmap>(file), "panelS");
    std::weak_ptr<int> alive = _alive;
    _queue->signalItemLoaded.add([this, alive](QueueItem* ITEM) {
        if (alive.expired()) return;
        auto* item = dynamic_cast<QueueItemLocalBitmap*>(ITEM);
        // A picture that failed to load is passed on as null, so the request still ends with an
        // atlas.
        std::shared_ptr<platform::Bitmap> panel = item && !ITEM->error() ? item->data : nullptr;
        if (!panel)
            debug("CachedTextAtlas: cannot read the panel picture", ITEM->url.value_or(""),
                  "; the words go on a plain panel and are not cached");
        onPanel(std::move(panel));
    });
    _queue->load();
}

void CachedTextAtlas::onPanel(std::shared_ptr<platform::Bitmap> PANEL) {
    retireQueue();
    if (!PANEL) {
        // Not written to the cache: a stored plain version would be picked up by later requests,
        // and the real panel would not be tried again.
        finish(build(plainPanel()));
        return;
    }
    auto atlas = build(*PANEL);
    PANEL.reset();
    // Written before finish(), because afterwards the atlas is in the receiver's hands and its
    // bitmap may no longer be there.
    write(*atlas);
    finish(std::move(atlas));
}

std::shared_ptr<GPUAtlas> CachedTextAtlas::build(const platform::Bitmap& PANEL) {
    const double s = Engine::SCALE;
    // Each round draws all words afresh on an empty canvas one step larger. The loop ends because
    // at the largest size a word without room no longer clears the complete flag.
    for (int k = FIRST_STEP;; ++k) {
        const auto [w, h] = canvasSize(k);
        canvasSizes.emplace_back(w, h);
        // At the largest size the words that do not fit are left out rather than growing for ever.
        const bool last = w == MAX_SIDE && h == MAX_SIDE;
        auto atlas = std::make_shared<GPUAtlas>(
            _key, nullptr, std::make_shared<platform::Bitmap>(w, h, true, 0), false, false);
        atlas->load();
        // Holds only the words missing from the current try, while canvasSizes keeps every size
        // tried.
        leftOut.clear();
        bool complete = true;
        for (const TextCutout& cut : _cutouts) {
            try {
                // Scaled on local copies, so a retry starts again from the unscaled values and
                // does not scale twice.
                Size box(cut.box.width, cut.box.height);
                Margin margin(cut.margin.top, cut.margin.right, cut.margin.bottom, cut.margin.left);
                atlas->addTextCutout(cut.id, utf8ToUtf16(cut.text), Translation::FONT,
                                     static_cast<int>(cut.fontSize * s), PANEL, box.scale(s), margin.scale(s),
                                     Engine::FILTERS_SHADOW);
            } catch (const std::exception& ERROR) {
                if (!last) {
                    complete = false;
                    break;
                }
                debug("CachedTextAtlas " + _key + ": no room for \"" + cut.id + "\" even at " +
                          std::to_string(w) + " x " + std::to_string(h) + "; left out:",
                      ERROR.what());
                leftOut.push_back(cut.id);
            }
        }
        if (complete) return atlas;
        // The failed try is released before the next, larger canvas is created.
        atlas->dispose();
    }
}

void CachedTextAtlas::write(const GPUAtlas& ATLAS) const {
    auto xml = cacheFile(cacheName(_key, ".xml"));
    auto png = cacheFile(cacheName(_key, ".png"));
    bool written = false;
    if (xml && png && ATLAS.dataBD()) {
        std::error_code error;
        std::filesystem::create_directories(xml->parent_path(), error);
        // The picture is written only after the table has been. obtain() asks for both files, so a
        // table left alone is not used. A failure costs only the cache: onPanel() hands the atlas
        // over either way.
        written =
            writeText(*xml, ATLAS.getXMLText()) && platform::Png::writeFile(png->string(), *ATLAS.dataBD());
    }
    if (!written) debug("Error writing font image to cache", cacheName(_key, ""));
}

void CachedTextAtlas::finish(std::shared_ptr<GPUAtlas> ATLAS) {
    std::weak_ptr<int> alive = _alive;
    // Taken out of the member before it runs, so the callback may itself call obtain() or
    // destroy(), and one request cannot be answered twice. The explicit null is needed because a
    // moved-from function is not certain to be empty.
    Callback done = std::move(_done);
    _done = nullptr;
    if (done && !alive.expired()) done(std::move(ATLAS));
}
