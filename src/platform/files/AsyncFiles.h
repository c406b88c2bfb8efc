#pragma once

#include "platform/gpu/PixelPacking.h"
#include "platform/raster/Bitmap.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Whole-file reads and image decoding on the file worker thread; every answer comes through the main-thread
// queue, never inside the call.
class AsyncFiles {
public:
    struct ReadResult {
        bool ok = false;
        std::vector<std::uint8_t> bytes;
        std::string error; // set when !ok
    };

    // Files above this are refused rather than read into memory.
    static std::uintmax_t MAX_FILE_BYTES;

    static void read(const std::filesystem::path& FILE, std::function<void(ReadResult)> DONE);
    // Null for bytes that are not a picture we can decode.
    static void decodeImage(std::shared_ptr<const std::vector<std::uint8_t>> BYTES,
                            std::function<void(std::shared_ptr<Bitmap>)> DONE);
    // The same straight into a packed texture's words, row by row: the picture never exists whole as RGBA8.
    static void decodePackedImage(std::shared_ptr<const std::vector<std::uint8_t>> BYTES,
                                  std::function<void(std::shared_ptr<PackedPicture>)> DONE);

    // NAME inside the application folder; nothing (and a log line) for a name that would leave it.
    static std::optional<std::filesystem::path> applicationFile(std::string_view NAME);
    // "file://" and the absolute path.
    static std::string fileURL(const std::filesystem::path& FILE);
    // Why FILE may not be opened at all (an empty or relative path: it names no known folder), or nothing.
    static std::optional<std::string> openRefusal(const std::filesystem::path& FILE);
    // Runs TASK on a later turn of the main thread.
    static void later(std::function<void()> TASK);

    // Reading and decoding on the calling thread, for the worker jobs of other platform pieces.
    static ReadResult readNow(const std::filesystem::path& FILE);
    static std::shared_ptr<Bitmap> decodeNow(const std::vector<std::uint8_t>& BYTES);
    static std::shared_ptr<PackedPicture> decodePackedNow(const std::vector<std::uint8_t>& BYTES);
};

} // namespace platform
