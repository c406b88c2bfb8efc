#pragma once
// Text split at every SEPARATOR: "a,,b" gives "a", "", "b"; "" gives one empty part.
#include <string>
#include <vector>

inline std::vector<std::string> splitText(const std::string& TEXT, char SEPARATOR) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = TEXT.find(SEPARATOR, start);
        parts.push_back(TEXT.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}
