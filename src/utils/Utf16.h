#pragma once
// Text is UTF-8 at the edges (files, logs) and UTF-16 where characters are counted.
#include <string>
#include <string_view>

// Malformed UTF-8 bytes each become U+FFFD, so bad input never drops the rest of a text.
std::u16string utf8ToUtf16(std::string_view TEXT);
// Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view TEXT);
