#include "platform/store/KeyValueStore.h"

#include "debug.h"
#include "platform/Folders.h"
#include "utils/Utf16.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::store {

namespace {

std::string systemError() {
    return std::strerror(errno);
}

// Writes all of TEXT to a new file and syncs it; false with errno set on failure. Whatever stood at PATH
// goes first and the file is made afresh: a FIFO left there would block the open, a link would have the
// write land on the file it points to.
bool writeSynced(const std::filesystem::path& PATH, const std::string& TEXT) {
    ::unlink(PATH.c_str());
    int fd = ::open(PATH.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const char* data = TEXT.data();
    std::size_t left = TEXT.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            errno = saved;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::fsync(fd) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    return ::close(fd) == 0;
}

// The file is JSON, which holds UTF-8 only; malformed bytes become U+FFFD (logged) rather than failing the
// whole write, so memory and file keep the same text.
std::string asUtf8(const std::string& TEXT, const char* WHAT) {
    std::string clean = utf16ToUtf8(utf8ToUtf16(TEXT));
    if (clean != TEXT)
        debug(std::string("KeyValueStore: a ") + WHAT + " was not UTF-8 and is kept as " + clean);
    return clean;
}

// A rename is an entry in the folder, so the folder needs its own sync to make it last through a
// power cut. Failure is ignored, as the new file is already in place by then.
void syncFolder(const std::filesystem::path& FOLDER) {
    int fd = ::open(FOLDER.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Counts the nesting and stops the parse at once past the limit, before anything is built.
class DepthLimit : public nlohmann::json::json_sax_t {
public:
    bool tooDeep = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override {
        return false;
    }

private:
    bool enter() {
        if (++_depth <= KeyValueStore::MAX_DEPTH) return true;
        tooDeep = true;
        return false;
    }
    bool leave() {
        --_depth;
        return true;
    }
    int _depth = 0;
};

} // namespace

KeyValueStore::KeyValueStore(const std::filesystem::path& FOLDER, const std::string& NAME) {
    std::optional<std::filesystem::path> file = Folders::join(FOLDER, NAME + ".json");
    // The name comes from code; a bad one still must not write outside the folder.
    _file = file ? *file : FOLDER / "store.json";
    load();
}

void KeyValueStore::load() {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(_file, error);
    if (status.type() == std::filesystem::file_type::not_found) return;
    if (status.type() == std::filesystem::file_type::none) {
        debug("KeyValueStore: cannot look at " + _file.string() + ": " + error.message() +
              "; starting empty");
        return;
    }
    // Only a regular file is read (a link to one too): a FIFO or a device in its place would block the
    // start or never end.
    if (!std::filesystem::is_regular_file(_file, error)) {
        keepAside("not a regular file");
        return;
    }
    // Non-blocking, in case it was swapped for a FIFO since the look above.
    const int fd = ::open(_file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        keepAside("unreadable");
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        keepAside("not a regular file");
        return;
    }
    if (info.st_size > static_cast<off_t>(MAX_FILE_BYTES)) {
        ::close(fd);
        keepAside("larger than the store ever writes");
        return;
    }
    // One byte more than the limit tells a file that grew since the look apart.
    std::string text(MAX_FILE_BYTES + 1, '\0');
    std::size_t got = 0;
    bool failed = false;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (failed) {
        keepAside("unreadable");
        return;
    }
    if (got > MAX_FILE_BYTES) {
        keepAside("larger than the store ever writes");
        return;
    }
    text.resize(got);
    DepthLimit depth;
    nlohmann::json::sax_parse(text, &depth);
    if (depth.tooDeep) {
        keepAside("nested deeper than the store ever writes");
        return;
    }
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        keepAside("not JSON");
        return;
    }
    if (!parsed.is_object()) {
        keepAside("not a JSON object");
        return;
    }
    _values = std::move(parsed);
}

void KeyValueStore::keepAside(const char* WHY) {
    std::error_code error;
    for (int n = 1; n < 1000; ++n) {
        std::filesystem::path aside = _file;
        aside += ".damaged-" + std::to_string(n);
        // Takes the first free number: with .damaged-1 and .damaged-2 present, the file becomes
        // .damaged-3. The check matters because rename would replace an existing file.
        if (std::filesystem::exists(aside, error)) continue;
        std::filesystem::rename(_file, aside, error);
        if (!error) {
            debug("KeyValueStore: " + _file.string() + " is damaged (" + WHY + "); kept as " +
                  aside.string() + ", starting empty");
            return;
        }
        // A failed rename is not retried under another number; it ends in the message below, as
        // does running out of numbers.
        break;
    }
    debug("KeyValueStore: " + _file.string() + " is damaged (" + WHY +
          ") and could not be moved aside; starting empty, the next change replaces it");
}

bool KeyValueStore::has(const std::string& KEY) const {
    return _values.contains(asUtf8(KEY, "key"));
}

std::optional<std::string> KeyValueStore::getString(const std::string& KEY) const {
    auto it = _values.find(asUtf8(KEY, "key"));
    if (it == _values.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    // The JSON form serves as the text here: 5 gives "5" and true gives "true".
    if (it->is_number() || it->is_boolean()) return it->dump();
    debug("KeyValueStore: the value of '" + KEY + "' is not a text");
    return std::nullopt;
}

std::optional<std::int32_t> KeyValueStore::getInt(const std::string& KEY) const {
    auto it = _values.find(asUtf8(KEY, "key"));
    if (it == _values.end()) return std::nullopt;
    if (it->is_number_integer()) {
        std::int64_t value = it->get<std::int64_t>();
        // An integer outside 32 bits, such as 3000000000, is not cut down but falls through to the
        // log and gives none.
        if (value >= INT32_MIN && value <= INT32_MAX) return static_cast<std::int32_t>(value);
    } else if (it->is_string()) {
        const std::string& text = it->get_ref<const std::string&>();
        std::int32_t value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be used up: "42" gives 42, while "42px" and "4.2" are turned down.
        if (error == std::errc() && end == text.data() + text.size() && !text.empty()) return value;
    }
    debug("KeyValueStore: the value of '" + KEY + "' is not a whole number: " + it->dump());
    return std::nullopt;
}

bool KeyValueStore::setString(const std::string& KEY, const std::string& VALUE) {
    _values[asUtf8(KEY, "key")] = asUtf8(VALUE, "value");
    return write();
}

bool KeyValueStore::setInt(const std::string& KEY, std::int32_t VALUE) {
    _values[asUtf8(KEY, "key")] = VALUE;
    return write();
}

bool KeyValueStore::remove(const std::string& KEY) {
    // Removing an absent key counts as success and does not touch the file.
    if (_values.erase(asUtf8(KEY, "key")) == 0) return true;
    return write();
}

bool KeyValueStore::write() {
    const std::filesystem::path folder = _file.parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        debug("KeyValueStore: cannot create " + folder.string() + ": " + error.message() +
              "; the change stays in memory only");
        return false;
    }
    std::filesystem::path temporary = _file;
    temporary += ".tmp";
    // Compact, so that the file grows with what it holds and nothing else.
    const std::string text = _values.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (text.size() > MAX_FILE_BYTES) {
        debug("KeyValueStore: " + _file.string() + " would grow to " + std::to_string(text.size()) +
              " bytes, more than the next start reads; the change stays in memory only");
        return false;
    }
    if (!writeSynced(temporary, text)) {
        debug("KeyValueStore: cannot write " + temporary.string() + ": " + systemError() +
              "; the change stays in memory only");
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), _file.c_str()) != 0) {
        debug("KeyValueStore: cannot replace " + _file.string() + ": " + systemError() +
              "; the change stays in memory only");
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

} // namespace platform::store
