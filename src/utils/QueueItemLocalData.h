#pragma once

#include "utils/QueueItem.h"

#include <cstdint>
#include <filesystem>
#include <vector>

// A local file read whole, asynchronously.
class QueueItemLocalData : public QueueItem {
public:
    explicit QueueItemLocalData(std::filesystem::path FILE, std::any PARAMS = {});

    // The file's bytes: nothing before load, an empty buffer while loading and after a failure.
    std::optional<std::vector<std::uint8_t>> data;
    const std::filesystem::path& file() const { return _file; }

    void load() override;
    void destroy() override;

private:
    std::filesystem::path _file;
};
