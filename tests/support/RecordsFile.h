#pragma once

#include <sqlcipher/sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

namespace records_file {

struct Close {
    void operator()(sqlite3* DB) const { sqlite3_close(DB); }
};
using Handle = std::unique_ptr<sqlite3, Close>;

// The player's records FILE opened straight with the game's key and cipher settings, as a test reads what
// the game stored; null when it does not open (WHY says so).
inline Handle open(const std::filesystem::path& FILE, int FLAGS, std::string& WHY) {
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(FILE.c_str(), &raw, FLAGS, nullptr);
    Handle db(raw);
    const std::string key = SKIDLOOP_DB_KEY;
    if (opened != SQLITE_OK || sqlite3_key(db.get(), key.data(), static_cast<int>(key.size())) != SQLITE_OK) {
        WHY = "does not open";
        return nullptr;
    }
    for (const char* pragma : {"PRAGMA cipher_compatibility = 3", "PRAGMA cipher_page_size = 1024",
                               "PRAGMA kdf_iter = 64000", "PRAGMA cipher_use_hmac = ON"})
        sqlite3_exec(db.get(), pragma, nullptr, nullptr, nullptr);
    return db;
}

} // namespace records_file
