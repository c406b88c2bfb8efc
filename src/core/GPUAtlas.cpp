/*
 * Turns one large picture and an optional XML table into named sprites that share a single GPU
 * texture. Control runs from load() through the file queue, or straight from memory, to parse(),
 * which fixes size and format and fills the sprite map; uploadTexture() then gives the pixels to
 * the GPU and lets go of them. Sprites can be added with insertTexture() and addTextCutout() only
 * while the bitmap is still held, so between loading and upload. Outcomes are reported through
 * signals, and a failed load leaves the atlas unloaded.
 */
#include "core/GPUAtlas.h"

#include "Engine.h"
#include "core/GPUPanel9.h"
#include "debug.h"
#include "platform/MainThreadQueue.h"
#include "platform/files/AsyncFiles.h"
#include "platform/gpu/CompressedTexture.h"
#include "platform/gpu/GPUContext.h"
#include "platform/gpu/PixelPacking.h"
#include "platform/raster/FontRegistry.h"
#include "platform/raster/TextField.h"
#include "utils/BitmapScale9.h"
#include "utils/MaxRects.h"
#include "utils/NumberText.h"
#include "utils/QueueItemLocalBitmap.h"
#include "utils/QueueItemLocalData.h"
#include "utils/QueueLoader.h"

#include <execinfo.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string_view>

using platform::Bitmap;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::string urlOf(const std::filesystem::path& FILE) {
    return platform::AsyncFiles::fileURL(FILE);
}

// Decides whether load() reads the image as raw bytes meant for the GPU or has it decoded into
// pixels.
bool isCompressedFile(const std::filesystem::path& FILE) {
    return urlOf(FILE).find(".atf") != std::string::npos;
}

// An absent attribute reads as NaN, so addTexture can tell it from a given 0.
double attributeNumber(const pugi::xml_node& NODE, const char* NAME) {
    pugi::xml_attribute a = NODE.attribute(NAME);
    return a ? textToNumber(a.value()) : NaN;
}

std::string callStack() {
    void* frames[16];
    int count = backtrace(frames, 16);
    char** symbols = backtrace_symbols(frames, count);
    std::string text;
    // backtrace_symbols() returns null when it cannot allocate. Otherwise the strings lie in the
    // same block as the array, so the single free() below releases them all.
    if (!symbols) return text;
    // Frame 0 is this function.
    for (int i = 1; i < count; ++i)
        text += std::string(i > 1 ? "\n  at " : "  at ") + symbols[i];
    std::free(symbols);
    return text;
}

} // namespace

// Sources given in memory count as present at once, while files are only remembered for load(). A
// null table is valid and means that the whole picture is one sprite.
GPUAtlas::GPUAtlas(std::string ID, XmlSource FILE_XML, ImageSource FILE_IMAGE, bool PROTECT, bool PACKED)
    : protect(PROTECT), _id(std::move(ID)), _packed(PACKED) {
    if (auto* bitmap = std::get_if<BitmapData>(&FILE_IMAGE)) {
        _dataBD = *bitmap;
        _imagePresent = true;
        if (_dataBD) {
            width = static_cast<unsigned>(_dataBD->width());
            height = static_cast<unsigned>(_dataBD->height());
        }
        if (std::holds_alternative<std::filesystem::path>(FILE_XML)) {
            debug("GPUAtlas " + _id +
                      ": an atlas made from a bitmap takes its table as a document, not a file;"
                      " the file is ignored:",
                  urlOf(std::get<std::filesystem::path>(FILE_XML)));
            // Sends the ignored file into the last branch below, which marks the table as present
            // but null.
            FILE_XML = nullptr;
        }
    } else if (auto* file = std::get_if<std::filesystem::path>(&FILE_IMAGE)) {
        _fileImage = *file;
    }
    if (auto* file = std::get_if<std::filesystem::path>(&FILE_XML)) {
        _fileXml = *file;
    } else {
        _xml = std::holds_alternative<XmlDocument>(FILE_XML) ? std::get<XmlDocument>(FILE_XML) : nullptr;
        _tablePresent = true;
    }
}

GPUAtlas::~GPUAtlas() {
    dispose();
}

// When both sources are in memory, parsing happens inside this call and signalLoaded fires before
// it returns, so listeners have to be added beforehand. With files the signal comes later, from
// onQueueLoaded().
void GPUAtlas::load() {
    if (_loaded) {
        signalLoaded.dispatch(true);
        return;
    }
    if (_imagePresent && _tablePresent) {
        parse();
        return;
    }
    if (_queue) return; // already reading
    _queue = std::make_unique<QueueLoader>();
    // The ids "xml" and "bmp" are the keys by which onItemLoaded() and onQueueLoaded() tell the
    // two files apart.
    if (_fileXml) _queue->addItem(std::make_shared<QueueItemLocalData>(*_fileXml), "xml");
    if (_fileImage) {
        if (isCompressedFile(*_fileImage))
            _queue->addItem(std::make_shared<QueueItemLocalData>(*_fileImage), "bmp");
        else {
            auto item = std::make_shared<QueueItemLocalBitmap>(*_fileImage);
            // Only a texture reads the picture: the whole RGBA8 of a large atlas would be the race's peak.
            item->packed = _packed;
            _queue->addItem(item, "bmp");
        }
    }
    _queue->signalItemLoaded.add(this, &GPUAtlas::onItemLoaded);
    _queue->signalQueueLoaded.add(this, &GPUAtlas::onQueueLoaded);
    _queue->load();
}

void GPUAtlas::onItemLoaded(QueueItem* ITEM) {
    // The queue never completes after a failed item: say so, since whoever waits for this atlas waits on.
    if (ITEM && ITEM->error()) {
        _failedFile = ITEM->id == std::optional<std::string>("xml") ? _fileXml : _fileImage;
        const std::string what = "GPUAtlas " + _id + ": cannot read " + ITEM->url.value_or("?") + " (" +
                                 *ITEM->error() + "); the atlas load stays unfinished";
        debug(what);
        signalFailed.dispatch(what);
    }
}

// Takes the results out of the queue's items, retires the queue and then parses. One of three
// picture forms is filled: compressed bytes, a plain bitmap or packed 16-bit words. The later
// steps branch on which one it is.
void GPUAtlas::onQueueLoaded() {
    auto bmp = _queue->getItemById("bmp");
    auto xml = _queue->getItemById("xml");
    if (bmp) {
        if (auto* data = dynamic_cast<QueueItemLocalData*>(bmp.get()))
            _compressed = data->data.value_or(std::vector<std::uint8_t>());
        else if (auto* image = dynamic_cast<QueueItemLocalBitmap*>(bmp.get())) {
            _dataBD = std::move(image->data);
            _packedPicture = std::move(image->packedData);
        }
    }
    std::optional<std::vector<std::uint8_t>> tableBytes;
    if (xml)
        if (auto* data = dynamic_cast<QueueItemLocalData*>(xml.get())) tableBytes = data->data;
    retireQueue();
    if (!bmp || (!_compressed && !_dataBD && !_packedPicture))
        raise("Didn't load IMAGE", _fileImage ? urlOf(*_fileImage) : "");
    // A table given as a document stays; a table file replaces it (a damaged one fails the load).
    if (tableBytes) {
        _xml.reset();
        readTable(*tableBytes);
    }
    _imagePresent = true;
    _tablePresent = true;
    parse();
}

// Only records what is wrong in _tableError; parse() reports it through fail(). _xml is set on
// success alone, so a damaged file never passes as a table.
void GPUAtlas::readTable(const std::vector<std::uint8_t>& BYTES) {
    auto doc = std::make_shared<pugi::xml_document>();
    pugi::xml_parse_result result =
        doc->load_buffer(BYTES.data(), BYTES.size(), pugi::parse_default, pugi::encoding_utf8);
    _tableError.reset();
    if (!result) {
        // Drawing the whole image in place of every sprite would only show a broken page.
        _tableError = std::string("it does not parse: ") + result.description() + " at byte " +
                      std::to_string(result.offset);
        return;
    }
    if (std::string_view(doc->document_element().name()) != "TextureAtlas") {
        _tableError = "it holds no TextureAtlas";
        return;
    }
    _xml = doc;
}

// Runs inside the queue's own signal when called from onQueueLoaded(), so the object must outlive
// the call: it is parked in _retiredQueue rather than deleted. _queue is null afterwards, which is
// what load() tests before starting a new one.
void GPUAtlas::retireQueue() {
    if (!_queue) return;
    _queue->destroy();
    _retiredQueue = std::move(_queue);
}

// Reports like fail() but then throws, so nothing after a call to it runs. Callers of fail() have
// to return by themselves.
void GPUAtlas::raise(const std::string& ERROR, const std::string& DETAIL) {
    _failedFile = _fileImage;
    const std::string what = "GPUAtlas " + _id + ": " + ERROR + (DETAIL.empty() ? "" : " (" + DETAIL + ")") +
                             "; the atlas load stays unfinished";
    debug(what);
    signalFailed.dispatch(what);
    throw GPUAtlasError(ERROR);
}

void GPUAtlas::fail(const std::optional<std::filesystem::path>& FILE, const std::string& WHY) {
    _failedFile = FILE ? FILE : _fileImage;
    const std::string what = "GPUAtlas " + _id + ": the sub-texture list " +
                             (FILE ? urlOf(*FILE) : std::string("given")) + " is damaged (" + WHY +
                             "); the atlas load stays unfinished";
    debug(what);
    _xml.reset();
    signalFailed.dispatch(what);
}

// Returns a message for the first frame that leaves the picture. In a picture 1024 wide, a frame
// at x 992 with width 32 ends exactly on the edge and passes; at x 1000 it would end at 1032 and
// is refused. The values are tested as written in the table, before addTexture() trims them.
std::optional<std::string> GPUAtlas::tableOutsidePicture() const {
    for (pugi::xml_node sub : _xml->document_element().children("SubTexture")) {
        const double x = attributeNumber(sub, "x"), y = attributeNumber(sub, "y");
        const double w = attributeNumber(sub, "width"), h = attributeNumber(sub, "height");
        // Lacking values are skipped with their own line; NaN fails none of these.
        if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > width || y + h > height)
            return "the frame of \"" + std::string(sub.attribute("name").value()) + "\" lies outside the " +
                   std::to_string(width) + " x " + std::to_string(height) + " picture";
    }
    return std::nullopt;
}

// Every check on picture and table comes before the first addTexture(), so a refused table leaves
// no partly filled sprite map.
void GPUAtlas::parse() {
    if (!_imagePresent || !_tablePresent) return;
    if (_tableError) {
        fail(_fileXml, *_tableError);
        return;
    }
    if (_compressed) {
        const auto& b = *_compressed;
        const std::string where = _fileImage ? urlOf(*_fileImage) : "";
        if (b.size() < 3 || b[0] != 'A' || b[1] != 'T' || b[2] != 'F') raise("Invalid ATF data", where);
        // Byte 8 is the last one read below, so nine bytes are the least that can be indexed.
        if (b.size() < 9) raise("Invalid ATF data", where + ": the header is cut short");
        auto fmt = platform::CompressedTexture::formatOfCode(b[6]);
        if (!fmt) raise("Invalid ATF format", where + ": format code " + std::to_string(b[6]));
        format = std::string(platform::textureFormatName(*fmt));
        // The header stores the sizes as powers of two: a byte of 10 gives 1024. The cap at 31
        // keeps the shift inside 32 bits, as a larger one would be undefined.
        width = 1u << std::min<unsigned>(b[7], 31);
        height = 1u << std::min<unsigned>(b[8], 31);
        // What the GPU would refuse later (sizes, a payload cut short) is refused here, where it is reported.
        std::string error;
        if (!platform::CompressedTexture::parse(b, error)) raise("Invalid ATF data", where + ": " + error);
    } else if (_dataBD) {
        width = static_cast<unsigned>(_dataBD->width());
        height = static_cast<unsigned>(_dataBD->height());
        // This name is turned back into a texture format by uploadTexture(). Among the packed
        // ones, 4444 keeps four bits of alpha, while an opaque picture can spend all 16 bits on
        // colour as 565.
        format = !_packed ? "bgra" : _dataBD->transparent() ? "bgraPacked4444" : "bgrPacked565";
    } else if (_packedPicture) {
        width = static_cast<unsigned>(_packedPicture->width);
        height = static_cast<unsigned>(_packedPicture->height);
        format = std::string(platform::textureFormatName(_packedPicture->format));
    }
    if (!_xml) {
        // This sprite has no name and is not entered in _textures: hasTexture() does not find it,
        // and getTexture() hands it out as the default.
        _textureDefault =
            std::make_shared<GPUTexture>(this, std::nullopt, Utils::Rect{0, 0, double(width), double(height)},
                                         Utils::Rect{0, 0, double(width), double(height)});
        _textureDefault->uv = {0, 1, 0, 0, 1, 0, 1, 1};
        texturesCount = 1;
    } else {
        // Without a picture there is no size to measure the frames against, so the test is left
        // out.
        if (auto outside =
                (_dataBD || _compressed || _packedPicture) ? tableOutsidePicture() : std::nullopt) {
            fail(_fileXml, *outside);
            return;
        }
        for (pugi::xml_node sub : _xml->document_element().children("SubTexture")) {
            XmlDocument data;
            // The font node is copied into a document of its own because the table is released
            // after the loop, while the sprite keeps its font data.
            if (pugi::xml_node font = sub.child("font")) {
                data = std::make_shared<pugi::xml_document>();
                data->append_copy(font);
            }
            double x = attributeNumber(sub, "x"), y = attributeNumber(sub, "y");
            double w = attributeNumber(sub, "width"), h = attributeNumber(sub, "height");
            std::string name = sub.attribute("name").value();
            if (std::isnan(x) || std::isnan(y) || std::isnan(w) || std::isnan(h)) {
                debug("GPUAtlas " + _id + ": SubTexture \"" + name +
                      "\" lacks x, y, width or height; skipped");
                continue;
            }
            addTexture(name, x, y, w, h, attributeNumber(sub, "frameX"), attributeNumber(sub, "frameY"),
                       attributeNumber(sub, "frameWidth"), attributeNumber(sub, "frameHeight"), data);
        }
        _xml.reset();
    }
    // Set before the signal, so a listener already finds the atlas loaded.
    _loaded = true;
    signalLoaded.dispatch(true);
}

// A leading '-', '=' or '+' in the name asks for a one-pixel trim: left and right, top and bottom,
// or all four sides. "+btn" at (10, 20) sized 50 x 30 is stored as "btn" at (11, 21) sized 48 x
// 28. The first sprite added also becomes the default when there is none yet.
void GPUAtlas::addTexture(const std::string& NAME, double X, double Y, double W, double H, double FX,
                          double FY, double FW, double FH, XmlDocument DATA) {
    std::string name = NAME;
    char prefix = name.empty() ? 0 : name[0];
    if (prefix == '-') {
        X += 1, W -= 2;
        FW -= 2; // NaN stays NaN; the frame's x is left as it was
    } else if (prefix == '=') {
        Y += 1, H -= 2;
        FY -= 1, FH -= 2;
    } else if (prefix == '+') {
        X += 1, Y += 1, W -= 2, H -= 2;
        FX -= 1, FY -= 1, FW -= 2, FH -= 2;
    }
    if (prefix == '-' || prefix == '=' || prefix == '+') name.erase(0, 1);
    if (_textures.count(name)) debug("TEXTURE EXISTS: " + name + ". OVERWRITING");
    // A missing frame size falls back to the trimmed W and H and a missing origin to 0, so a
    // sprite without frame attributes fills its frame exactly.
    Utils::Rect frame{std::isnan(FX) ? 0 : FX, std::isnan(FY) ? 0 : FY, std::isnan(FW) ? W : FW,
                      std::isnan(FH) ? H : FH};
    auto texture = std::make_shared<GPUTexture>(this, name, frame, Utils::Rect{X, Y, W, H}, std::move(DATA));
    if (!_textureDefault) _textureDefault = texture;
    _textures[name] = texture;
    ++texturesCount;
}

// An unknown name is logged with the call stack, to show who asked, and the default sprite is
// returned instead. The result is null if the atlas has no default, which is so for the result of
// clone().
std::shared_ptr<GPUTexture> GPUAtlas::getTexture(const std::optional<std::string>& NAME) const {
    if (!NAME) return _textureDefault;
    auto it = _textures.find(*NAME);
    if (it != _textures.end()) return it->second;
    debug("GPUAtlas.getTexture(): NO TEXTURE with name " + *NAME + " (atlas " + _id + ")\n" + callStack());
    return _textureDefault;
}

bool GPUAtlas::hasTexture(const std::optional<std::string>& NAME) const {
    return NAME && _textures.count(*NAME) > 0;
}

// Counts upwards from PREFIX0 and stops at the first gap: with walk0, walk1 and walk3 present the
// answer for "walk" is 2.
int GPUAtlas::getTextureAnimationFrameCount(const std::string& PREFIX) const {
    for (int i = 0; i < 100; ++i)
        if (!_textures.count(PREFIX + std::to_string(i))) return i;
    return 0;
}

// Finds free room, registers the sprite and copies the pixels. The bitmap is shared with whoever
// gave it to the constructor, so the copy shows there too. A full atlas throws before anything is
// changed.
void GPUAtlas::insertTexture(const std::string& NAME, const Bitmap& BD, XmlDocument DATA) {
    if (!_dataBD) {
        debug("Cannot insert texture.",
              "The atlas's bitmap is not available (released by the upload, or never given):", _id, NAME);
        return;
    }
    const int p = std::max(1, static_cast<int>(Engine::SCALE));
    // The packer is rebuilt from the sprites on each call, so the map is the only record of used
    // space. Known sprites are entered at their bare size, as the border of the new one keeps the
    // distance.
    MaxRects packer(_dataBD->width(), _dataBD->height());
    for (const auto& [name, t] : _textures)
        packer.setNode(std::make_shared<MaxRectsNode>(name, static_cast<int>(t->rect.width),
                                                      static_cast<int>(t->rect.height)),
                       static_cast<int>(t->rect.x), static_cast<int>(t->rect.y));
    // The border of p pixels stops neighbours from bleeding in when the texture is filtered. With
    // p = 2 a 40 x 20 bitmap reserves 44 x 24 and is placed 2 pixels inside.
    auto node = packer.insert(std::make_shared<MaxRectsNode>(NAME, BD.width() + 2 * p, BD.height() + 2 * p));
    packer.destroy();
    if (!node)
        throw GPUAtlasFullError("GPUAtlas " + _id + ": no room for " + NAME + " (" +
                                std::to_string(BD.width()) + " x " + std::to_string(BD.height()) + ")");
    const int x = node->x + p, y = node->y + p;
    addTexture(NAME, x, y, BD.width(), BD.height(), NaN, NaN, NaN, NaN, std::move(DATA));
    _dataBD->copyPixels(BD, BD.rect(), x, y);
}

// Makes a stretched background with the text punched out as transparent holes, and inserts it as a
// sprite. With SIZE the outer size is fixed and the text shrinks to fit; without it the background
// grows around the text.
void GPUAtlas::addTextCutout(const std::string& ID, const std::u16string& TEXT,
                             const std::optional<std::string>& FONT, int FONT_SIZE, const Bitmap& BACK_BD,
                             const std::optional<Size>& SIZE, const std::optional<Margin>& MARGIN,
                             const std::vector<platform::GlowFilter>& FILTERS) {
    const Margin margin = MARGIN ? *MARGIN : Margin();
    platform::TextField field;
    field.autoSize = platform::TextFieldAutoSize::CENTER;
    int size = FONT_SIZE;
    // The named font is used only if it has glyphs for the whole text; otherwise the device's
    // sans-serif font draws all of it.
    if (FONT && platform::FontRegistry::hasGlyphs(*FONT, TEXT)) {
        field.embedFonts = true;
        field.format = platform::TextFormat(*FONT, size, 0x000000, false, platform::TextAlign::CENTER);
        field.gridFitType = platform::GridFitType::PIXEL;
        field.antiAliasType = platform::AntiAliasType::ADVANCED;
    } else {
        field.embedFonts = false;
        field.format = platform::TextFormat("_sans", size, 0x000000, true, platform::TextAlign::CENTER);
    }
    field.setText(TEXT);

    int w, h;
    if (SIZE) {
        w = static_cast<int>(SIZE->width - margin.horizontal());
        h = static_cast<int>(SIZE->height - margin.vertical());
        // Shrinks in steps of 2 until the text fits, but gives up at 6 or below: from 12 it tries
        // 10, 8 and 6. Text still too large then is cut off by the mask's edges.
        while (field.textWidth() > w || field.textHeight() > h) {
            size -= 2;
            field.format.size = size;
            if (size <= 6) break;
        }
    } else {
        // Rounds up to an even number: 40.3 becomes 41 and then 42.
        auto even = [](double V) {
            int n = static_cast<int>(std::ceil(V));
            return n % 2 ? n + 1 : n;
        };
        w = even(field.width());
        h = even(field.height());
    }

    const Margin& grid = GPUPanel9::defaultMargin;
    // The corners keep their size and only the middle parts stretch. A SIZE width of 200 with side
    // margins of 10 each leaves w = 180 for the text, and the margins added here bring the
    // background back to 200.
    Bitmap back = BitmapScale9::getBitmap(
        BACK_BD,
        {grid.left, grid.top, BACK_BD.width() - grid.horizontal(), BACK_BD.height() - grid.vertical()},
        w + margin.horizontal(), h + margin.vertical());

    // Margins that use up the whole size leave no text area, and the plain background is inserted.
    if (w > 0 && h > 0) {
        Bitmap mask(w, h, false, 0xFFFFFFFF);
        // The text itself (inside the field's gutter) starts at ((w - width) / 2 + 1, (h - height) / 2 + 1).
        const double gutter = platform::TextField::GUTTER;
        mask.draw(field,
                  platform::AffineMatrix::translation((w - field.textWidth()) / 2 + 1 - gutter,
                                                      (h - field.textHeight()) / 2 + 1 - gutter),
                  std::nullopt, std::nullopt, true);
        // The mask is white with black text, so its blue channel is 255 around the letters and 0
        // inside them. Used as alpha, that makes the letters transparent and smoothed edges partly
        // so. It replaces any alpha the background had in this area.
        back.copyChannel(mask, mask.rect(), static_cast<int>(margin.left), static_cast<int>(margin.top),
                         platform::BitmapChannel::BLUE, platform::BitmapChannel::ALPHA);
    }
    // Filters come after the cut, so a glow follows the outlines of the letters too.
    for (const auto& filter : FILTERS)
        back.applyFilter(filter);
    insertTexture(ID, back);
}

// Rebuilds the table from the sprites as they are now, inserted ones included. Names come without
// their trim prefix and rectangles already trimmed, so reading the result back does not trim
// twice. An atlas without a table gives an empty root.
GPUAtlas::XmlDocument GPUAtlas::getXML() const {
    auto doc = std::make_shared<pugi::xml_document>();
    pugi::xml_node root = doc->append_child("TextureAtlas");
    for (const auto& [name, t] : _textures) {
        pugi::xml_node sub = root.append_child("SubTexture");
        auto put = [&sub](const char* KEY, double VALUE) {
            sub.append_attribute(KEY).set_value(numberToText(VALUE).c_str());
        };
        sub.append_attribute("name").set_value(name.c_str());
        put("x", t->rect.x);
        put("y", t->rect.y);
        put("width", t->rect.width);
        put("height", t->rect.height);
        put("frameX", t->frame.x);
        put("frameY", t->frame.y);
        put("frameWidth", t->frame.width);
        put("frameHeight", t->frame.height);
        if (pugi::xml_node font = t->dataNode()) sub.append_copy(font);
    }
    return doc;
}

std::string GPUAtlas::getXMLText() const {
    std::ostringstream out;
    getXML()->save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

// Compares the source files, not the contents. An atlas whose picture came from memory equals
// nothing, not even itself.
bool GPUAtlas::isEqual(const GPUAtlas& ATLAS) const {
    if (!_fileImage || !ATLAS._fileImage) return false;
    if (urlOf(*_fileImage) != urlOf(*ATLAS._fileImage)) return false;
    if (!_fileXml && !ATLAS._fileXml) return true;
    return _fileXml && ATLAS._fileXml && urlOf(*_fileXml) == urlOf(*ATLAS._fileXml);
}

// The copy has sprite objects of its own but shares the GPU texture, and so needs a finished
// upload. It holds no pixels, so nothing can be inserted into it.
std::shared_ptr<GPUAtlas> GPUAtlas::clone(const std::string& ID) const {
    if (!_loaded) {
        debug("Atlas not loaded.Cannot clone");
        return nullptr;
    }
    if (!_uploaded) {
        debug("Atlas' texture not uploaded.Cannot clone");
        return nullptr;
    }
    auto copy = std::make_shared<GPUAtlas>(ID, nullptr, nullptr, protect, _packed);
    // Shared, not duplicated: dispose() on either atlas disposes the texture for both.
    copy->texture = texture;
    copy->width = width;
    copy->height = height;
    copy->format = format;
    for (const auto& [name, t] : _textures) {
        auto c = t->clone();
        c->atlas = copy.get();
        copy->_textures[name] = c;
        ++copy->texturesCount;
    }
    // A source without named sprites gives a copy that does not count as loaded or uploaded.
    copy->_loaded = copy->_uploaded = !copy->_textures.empty();
    return copy;
}

// Bitmaps and packed pictures are finished within this call; compressed data is finished only when
// the texture reports ready. Listeners receive true if the texture was already there and false if
// this upload made it.
void GPUAtlas::uploadTexture(platform::GPUContext& CONTEXT, std::function<void(bool)> ON_UPLOAD) {
    if (ON_UPLOAD) signalUploaded.addOnce(std::move(ON_UPLOAD));
    if (texture) {
        // An upload under way reports when it is done.
        if (_uploaded) signalUploaded.dispatch(true);
        return;
    }
    if (_uploading) return;
    if (!_dataBD && !_compressed && !_packedPicture) {
        debug("GPUAtlas " + _id + ": nothing to upload (not loaded, or the pixels were handed over before)");
        return;
    }
    auto fmt = platform::textureFormatFromName(format).value_or(platform::TextureFormat::BGRA);
    texture = CONTEXT.createTexture(static_cast<int>(width), static_cast<int>(height), fmt, false, 0);
    if (_dataBD) {
        // Premultiplied by the texture (an opaque picture already is); the packed formats are packed there.
        // Pixels only this atlas holds are handed over: premultiplied in place, not copied.
        const bool opaque = !_dataBD->transparent();
        if (_dataBD.use_count() == 1)
            texture->adoptPixels(_dataBD->takePixels(), opaque);
        else
            texture->uploadFromPixels(_dataBD->data(), 0, opaque);
        // From here on insertTexture() is refused, as the pixels now belong to the texture alone
        // or to other holders.
        _dataBD.reset();
        _uploaded = true;
        signalUploaded.dispatch(false);
        return;
    }
    if (_packedPicture) {
        // Another holder of the picture keeps its words; the texture gets a copy.
        if (_packedPicture.use_count() == 1)
            texture->adoptPacked(std::move(_packedPicture->words));
        else
            texture->adoptPacked(_packedPicture->words);
        _packedPicture.reset();
        _uploaded = true;
        signalUploaded.dispatch(false);
        return;
    }
    _uploading = true;
    // The listener captures this, so it also checks a token that dispose() replaces: a report
    // arriving after disposal finds it expired and leaves the atlas alone. It is added before the
    // upload starts, so an early report is not missed.
    std::weak_ptr<int> alive = _alive;
    _readyListener = texture->signalTextureReady.addOnce([this, alive] {
        if (!alive.expired()) onTextureReady();
    });
    std::vector<std::uint8_t> bytes = std::move(*_compressed);
    _compressed.reset();
    if (!texture->uploadCompressed(bytes, true))
        debug("GPUAtlas " + _id + ": the GPU refused the compressed texture; the upload stays unfinished");
}

void GPUAtlas::onTextureReady() {
    _uploading = false;
    _readyListener = {};
    _uploaded = true;
    signalUploaded.dispatch(false);
}

// Silences the listeners first, so nothing is reported during the teardown, then drops pixels,
// sprites, queue and texture. The destructor comes through here as well.
void GPUAtlas::dispose() {
    _alive = std::make_shared<int>(0);
    signalLoaded.removeAll();
    signalUploaded.removeAll();
    signalFailed.removeAll();
    if (_compressed) _compressed->clear();
    _compressed.reset();
    _dataBD.reset();
    _packedPicture.reset();
    for (auto& [name, t] : _textures)
        t->destroy();
    // The default is often also in the map, so destroy() can reach the same sprite twice.
    if (_textureDefault) _textureDefault->destroy();
    _textureDefault.reset();
    _textures.clear();
    // A queue still reading joins _retiredQueue here, so the step below releases it in the same
    // way as one that has finished.
    retireQueue();
    // Freed on a later turn: dispose may be called from inside the queue's own report.
    if (_retiredQueue)
        platform::MainThreadQueue::instance().post(
            [queue = std::shared_ptr<QueueLoader>(std::move(_retiredQueue))] {});
    // A pending ready listener is taken off before the texture is disposed, since clones may keep
    // the texture object alive.
    if (texture && _readyListener) texture->signalTextureReady.remove(_readyListener);
    _readyListener = {};
    _uploading = false;
    if (texture) texture->dispose();
    texture.reset();
}
