#pragma once
// One GPU texture with named sub-textures. Built from an image file (a PNG, or the compressed texture
// container when the file's name holds ".atf") or from a bitmap in memory, with its table from a
// sub-texture XML file or document, or one default sub-texture over the whole image. Run-time text atlases
// start from an empty bitmap and are filled with insertTexture and addTextCutout before they are uploaded.
//
// Raised errors: GPUAtlasFullError when a run-time insertion finds no room (callers retry with the next
// larger atlas); GPUAtlasError for a damaged container ("Invalid ATF data", "Invalid ATF format") or a
// finished load without image ("Didn't load IMAGE"), raised inside the load's completion, which leaves the
// atlas unloaded (the runtime's uncaught-error path reports them). A table that does not parse, or whose
// frames lie outside the picture, fails the load like an unreadable file. Everything else is logged.
#include "core/GPUTexture.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/GlowFilter.h"
#include "utils/Margin.h"
#include "utils/Signal.h"
#include "utils/Size.h"

#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

class QueueLoader;
class QueueItem;

namespace platform {
class GPUContext;
class Texture;
struct PackedPicture;
} // namespace platform

class GPUAtlasError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GPUAtlasFullError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GPUAtlas {
public:
    using XmlDocument = std::shared_ptr<pugi::xml_document>;
    using BitmapData = std::shared_ptr<platform::Bitmap>;
    using XmlSource = std::variant<std::nullptr_t, std::filesystem::path, XmlDocument>;
    using ImageSource = std::variant<std::nullptr_t, std::filesystem::path, BitmapData>;

    // A file is read by load(); a bitmap is the pixels at once (its table is a document or none, never a
    // file); a document is the table at once; a null table means none. A null image is for an atlas whose
    // texture the caller sets itself.
    GPUAtlas(std::string ID, XmlSource FILE_XML, ImageSource FILE_IMAGE, bool PROTECT = false,
             bool PACKED = false);
    ~GPUAtlas();
    GPUAtlas(const GPUAtlas&) = delete;
    GPUAtlas& operator=(const GPUAtlas&) = delete;

    const std::string& id() const { return _id; }
    const std::map<std::string, std::shared_ptr<GPUTexture>>& textures() const { return _textures; }
    bool loaded() const { return _loaded; }
    bool uploaded() const { return _uploaded; }
    bool packed() const { return _packed; }
    // The pixels in memory until the upload releases them.
    const BitmapData& dataBD() const { return _dataBD; }
    // A packed atlas's picture file is decoded straight into its texture's words (no bitmap, no insertions),
    // held here until the upload hands them over.
    const std::shared_ptr<platform::PackedPicture>& packedPicture() const { return _packedPicture; }
    const std::optional<std::filesystem::path>& fileImage() const { return _fileImage; }
    const std::optional<std::filesystem::path>& fileXML() const { return _fileXml; }

    std::shared_ptr<GPUTexture> textureDefault() const { return _textureDefault; }
    void textureDefault(std::shared_ptr<GPUTexture> TEXTURE) { _textureDefault = std::move(TEXTURE); }

    void load();
    // A table file's bytes, as load() reads them: a table that does not parse fails the load that follows.
    // Public for the fuzzer, which has no files.
    void readTable(const std::vector<std::uint8_t>& BYTES);
    // ON_UPLOAD is called once with the value of signalUploaded.
    void uploadTexture(platform::GPUContext& CONTEXT, std::function<void(bool)> ON_UPLOAD = nullptr);

    // The default texture for none, and (logged) for a name not in the map.
    std::shared_ptr<GPUTexture> getTexture(const std::optional<std::string>& NAME = std::nullopt) const;
    bool hasTexture(const std::optional<std::string>& NAME = std::nullopt) const;
    // Consecutive frames PREFIX0, PREFIX1, ...; 0 when all of 0 to 99 exist.
    int getTextureAnimationFrameCount(const std::string& PREFIX) const;

    // Frame values are NaN when absent. A first character "-", "=" or "+" trims one pixel off the left and
    // right, the top and bottom, or every side.
    void addTexture(const std::string& NAME, double X, double Y, double W, double H, double FX, double FY,
                    double FW, double FH, XmlDocument DATA = nullptr);
    // Packs BD into free space of the atlas's bitmap; throws GPUAtlasFullError when there is none.
    void insertTexture(const std::string& NAME, const platform::Bitmap& BD, XmlDocument DATA = nullptr);
    // TEXT punched as transparent holes into a nine-slice stretched copy of BACK_BD, inserted under ID;
    // fails like insertTexture.
    void addTextCutout(const std::string& ID, const std::u16string& TEXT,
                       const std::optional<std::string>& FONT, int FONT_SIZE, const platform::Bitmap& BACK_BD,
                       const std::optional<Size>& SIZE = std::nullopt,
                       const std::optional<Margin>& MARGIN = std::nullopt,
                       const std::vector<platform::GlowFilter>& FILTERS = {});

    // A TextureAtlas element with one SubTexture per named sub-texture.
    XmlDocument getXML() const;
    // The table as written to the cache: UTF-8, no declaration.
    std::string getXMLText() const;
    bool isEqual(const GPUAtlas& ATLAS) const;
    std::shared_ptr<GPUAtlas> clone(const std::string& ID) const;
    void dispose();

    // Set by the upload; one caller sets it to a texture it made itself.
    std::shared_ptr<platform::Texture> texture;
    unsigned width = 0;
    unsigned height = 0;
    std::string format = "bgra";
    int texturesCount = 0;
    bool protect = false;

    Signal<bool> signalLoaded;
    Signal<bool> signalUploaded;
    // A file of the atlas could not be read, gave no image or a damaged table: the load stays unfinished, so
    // whoever waits for signalLoaded would wait for ever. Carries the log line's text.
    Signal<std::string> signalFailed;
    // The file the last failure is about (the image when it cannot be told).
    const std::optional<std::filesystem::path>& failedFile() const { return _failedFile; }

private:
    void parse();
    void onItemLoaded(QueueItem* ITEM);
    void onQueueLoaded();
    void retireQueue();
    [[noreturn]] void raise(const std::string& ERROR, const std::string& DETAIL = "");
    // Logs one line naming FILE and reports the failure; the load stays unfinished.
    void fail(const std::optional<std::filesystem::path>& FILE, const std::string& WHY);
    // Why a table's frames cannot be cut from a WIDTH x HEIGHT picture; nullopt when they can.
    std::optional<std::string> tableOutsidePicture() const;
    void onTextureReady();

    std::string _id;
    bool _packed = false;
    bool _loaded = false;
    bool _uploaded = false;
    bool _uploading = false;
    bool _imagePresent = false;
    bool _tablePresent = false;
    std::optional<std::filesystem::path> _fileImage;
    std::optional<std::filesystem::path> _fileXml;
    BitmapData _dataBD;
    std::shared_ptr<platform::PackedPicture> _packedPicture;
    std::optional<std::vector<std::uint8_t>> _compressed;
    XmlDocument _xml;
    // Why the table file read by readTable is unusable.
    std::optional<std::string> _tableError;
    std::optional<std::filesystem::path> _failedFile;
    std::map<std::string, std::shared_ptr<GPUTexture>> _textures;
    std::shared_ptr<GPUTexture> _textureDefault;
    std::unique_ptr<QueueLoader> _queue;
    // A finished queue, kept until the atlas goes: it may still be reporting when it is retired.
    std::unique_ptr<QueueLoader> _retiredQueue;
    SignalListener<> _readyListener;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
