#pragma once
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform::store {

// The local key-value store: one JSON object in FOLDER/NAME.json, written whole on every change (temporary
// file, fsync, rename), so a crash leaves either the old or the new file. A damaged file reads as an empty
// store and is moved aside (NAME.json.damaged-N), never overwritten silently. A failed write is logged; the
// value stays in memory until the application ends. Only a regular file within the size and depth below is
// read; any other is damaged too. Main thread only.
class KeyValueStore {
public:
    // Far more than the game's few keys ever take; a larger file is not one it wrote.
    static constexpr std::size_t MAX_FILE_BYTES = 256 * 1024;
    // The game's values are flat; the parse and the rewrite never go deeper than this.
    static constexpr int MAX_DEPTH = 64;

    KeyValueStore(const std::filesystem::path& FOLDER, const std::string& NAME);

    bool has(const std::string& KEY) const;
    // The value as text: texts as stored, numbers in their shortest form, true/false.
    std::optional<std::string> getString(const std::string& KEY) const;
    // An integer value, or a text that is exactly an integer; anything else (logged) gives none.
    std::optional<std::int32_t> getInt(const std::string& KEY) const;

    // Each returns whether the file was written.
    bool setString(const std::string& KEY, const std::string& VALUE);
    bool setInt(const std::string& KEY, std::int32_t VALUE);
    bool remove(const std::string& KEY);

    // Devices keep the store out of backups; the desktop has no backups, so this is only remembered.
    void setExcludedFromBackup(bool EXCLUDED) { _excludedFromBackup = EXCLUDED; }
    bool excludedFromBackup() const { return _excludedFromBackup; }

    const std::filesystem::path& file() const { return _file; }

private:
    void load();
    void keepAside(const char* WHY);
    bool write();

    std::filesystem::path _file;
    nlohmann::json _values = nlohmann::json::object();
    bool _excludedFromBackup = false;
};

} // namespace platform::store
