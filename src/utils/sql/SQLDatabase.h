#pragma once

#include <filesystem>
#include <optional>
#include <string>

// One database to open: "main" (or no id) is opened first, any other id is attached under that alias.
class SQLDatabase {
public:
    SQLDatabase(std::optional<std::string> ID, std::filesystem::path FILE,
                std::optional<std::string> ENCRYPTION_KEY = std::nullopt, std::string MODE = "create")
        : id(std::move(ID)), file(std::move(FILE)), encryptionKey(std::move(ENCRYPTION_KEY)),
          mode(std::move(MODE)) {}

    std::optional<std::string> id;
    std::filesystem::path file;
    // 16 characters for an encrypted database; never logged.
    std::optional<std::string> encryptionKey;
    // "create": read and write, made when missing; "read": read only; "memory": read and write, held in
    // memory by the connection alone, the file never touched.
    std::string mode;
    // Set once the layer is done with it, successfully or not.
    bool opened = false;
    bool error = false;
    // The engine's result code of a failed open or attach (0 when refused before the engine was asked).
    int errorCode = 0;
};
