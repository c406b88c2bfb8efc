/*
 * Moves file reads and image decoding off the game thread. A read or decode request becomes a job
 * on one shared worker; the job calls the matching blocking function and posts the result to the
 * main-thread queue, where the caller's callback runs. Jobs run in posting order, so a slow decode
 * delays the reads behind it. Failures travel the same way, as an error text or a null picture.
 */
#include "platform/files/AsyncFiles.h"

#include "debug.h"
#include "platform/Folders.h"
#include "platform/MainThreadQueue.h"
#include "platform/Platform.h"
#include "platform/WorkerThread.h"
#include "platform/raster/Png.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace platform {

std::uintmax_t AsyncFiles::MAX_FILE_BYTES = 256u * 1024u * 1024u;

namespace {

WorkerThread& worker() {
    // The queue is made first so that it outlives the worker's last posts at exit.
    MainThreadQueue::instance();
    // Made by the first read or decode; its destructor at exit still runs the jobs already posted.
    static WorkerThread thread;
    return thread;
}

} // namespace

AsyncFiles::ReadResult AsyncFiles::readNow(const std::filesystem::path& FILE) {
    ReadResult out;
    std::error_code ec;
    // On Linux a folder can open as a stream and fail only when read, so it is caught before
    // opening.
    if (std::filesystem::is_directory(FILE, ec)) {
        out.error = "Error #2038: File I/O Error. " + FILE.string() + " is a folder";
        return out;
    }
    std::ifstream in(FILE, std::ios::binary);
    if (!in) {
        out.error = "Error #2038: File I/O Error. " + FILE.string() + ": " + std::strerror(errno);
        return out;
    }
    auto size = std::filesystem::file_size(FILE, ec);
    // A file of exactly the limit passes. When the size can't be told, the check inside the loop
    // takes over; it also catches a file that grows while being read.
    if (!ec && size > MAX_FILE_BYTES) {
        out.error = "Error #2038: File I/O Error. " + FILE.string() + " is too large";
        return out;
    }
    if (!ec) out.bytes.reserve(static_cast<std::size_t>(size));
    char buffer[65536];
    // The last, partial block makes read() fail but leaves gcount() above 0. A 70000-byte file
    // gives 65536 bytes, then 4464 with the stream failed; the third read gets 0 and ends the
    // loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        out.bytes.insert(out.bytes.end(), buffer, buffer + in.gcount());
        if (out.bytes.size() > MAX_FILE_BYTES) {
            out.bytes.clear();
            out.error = "Error #2038: File I/O Error. " + FILE.string() + " is too large";
            return out;
        }
    }
    // Reaching the end sets eof and fail but not bad, so this is a real read error; the part
    // already read is dropped.
    if (in.bad()) {
        out.bytes.clear();
        out.error = "Error #2038: File I/O Error. " + FILE.string() + ": read failed";
        return out;
    }
    out.ok = true;
    return out;
}

std::shared_ptr<Bitmap> AsyncFiles::decodeNow(const std::vector<std::uint8_t>& BYTES) {
    auto bitmap = Png::decode(BYTES);
    return bitmap ? std::make_shared<Bitmap>(std::move(*bitmap)) : nullptr;
}

std::shared_ptr<PackedPicture> AsyncFiles::decodePackedNow(const std::vector<std::uint8_t>& BYTES) {
    auto picture = std::make_shared<PackedPicture>();
    // The size callback has to run before the first row, because it allocates the words and picks
    // the format that rows are packed into.
    const bool ok = Png::decodeRows(
        BYTES,
        [&](int WIDTH, int HEIGHT, bool TRANSPARENT) {
            picture->width = WIDTH;
            picture->height = HEIGHT;
            picture->format = TRANSPARENT ? TextureFormat::BGRA_PACKED_4444 : TextureFormat::BGR_PACKED_565;
            picture->words.resize(static_cast<std::size_t>(WIDTH) * HEIGHT);
            return true;
        },
        [&](int Y, std::span<const std::uint8_t> ROW) {
            // Rows lie without padding: at width 100, row 3 starts at word 300.
            std::uint16_t* out = picture->words.data() + static_cast<std::size_t>(Y) * picture->width;
            if (picture->format == TextureFormat::BGRA_PACKED_4444)
                packRgba4444Into(ROW, true, out);
            else
                packRgb565Into(ROW, false, out);
        });
    // A decode that fails midway gives null, never a half-filled picture.
    return ok ? picture : nullptr;
}

std::optional<std::filesystem::path> AsyncFiles::applicationFile(std::string_view NAME) {
    const Platform* platform = Platform::instance();
    if (!platform) {
        debug("AsyncFiles.applicationFile(): no platform, so no application folder for", std::string(NAME));
        return std::nullopt;
    }
    return Folders::join(platform->folders().application, NAME);
}

std::string AsyncFiles::fileURL(const std::filesystem::path& FILE) {
    return "file://" +
           (FILE.empty() ? std::string() : std::filesystem::absolute(FILE).lexically_normal().string());
}

std::optional<std::string> AsyncFiles::openRefusal(const std::filesystem::path& FILE) {
    // An empty path also counts as relative, so it is tested first to get its own message.
    if (FILE.empty()) return "Error #2148: SecurityError: no file given";
    if (FILE.is_relative()) return "Error #2148: SecurityError: " + FILE.string() + " names no folder";
    return std::nullopt;
}

void AsyncFiles::later(std::function<void()> TASK) {
    MainThreadQueue::instance().post(std::move(TASK));
}

void AsyncFiles::read(const std::filesystem::path& FILE, std::function<void(ReadResult)> DONE) {
    worker().post([FILE, DONE = std::move(DONE)]() mutable {
        auto result = std::make_shared<ReadResult>(readNow(FILE));
        // std::function needs a copyable callable; sharing the result keeps such copies from
        // duplicating the file's bytes, which are then moved out to DONE.
        MainThreadQueue::instance().post([DONE = std::move(DONE), result] { DONE(std::move(*result)); });
    });
}

namespace {

// DECODE(bytes) on the file worker, its result handed on to DONE on the main thread, not copied: whoever
// takes the picture may be its only holder (an atlas then gives its pixels to the texture instead of copying
// them).
template <typename Picture>
void decodeOnWorker(std::shared_ptr<const std::vector<std::uint8_t>> BYTES,
                    std::function<void(std::shared_ptr<Picture>)> DONE,
                    std::shared_ptr<Picture> (*DECODE)(const std::vector<std::uint8_t>&)) {
    worker().post([BYTES = std::move(BYTES), DONE = std::move(DONE), DECODE]() mutable {
        // Null BYTES skip the decoder, yet DONE is still called, with null.
        auto picture = BYTES ? DECODE(*BYTES) : nullptr;
        MainThreadQueue::instance().post(
            [DONE = std::move(DONE), picture = std::move(picture)]() mutable { DONE(std::move(picture)); });
    });
}

} // namespace

void AsyncFiles::decodeImage(std::shared_ptr<const std::vector<std::uint8_t>> BYTES,
                             std::function<void(std::shared_ptr<Bitmap>)> DONE) {
    decodeOnWorker(std::move(BYTES), std::move(DONE), &AsyncFiles::decodeNow);
}

void AsyncFiles::decodePackedImage(std::shared_ptr<const std::vector<std::uint8_t>> BYTES,
                                   std::function<void(std::shared_ptr<PackedPicture>)> DONE) {
    decodeOnWorker(std::move(BYTES), std::move(DONE), &AsyncFiles::decodePackedNow);
}

} // namespace platform
