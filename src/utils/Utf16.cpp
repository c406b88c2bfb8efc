/*
 * Converts text between UTF-8 and UTF-16 by way of single code points: each pass of a loop decodes
 * one character into cp, checks it and writes it in the other form. Input that does not decode is
 * replaced by U+FFFD and the loop carries on behind it, so neither function reports a failure.
 * They share no state.
 */
#include "utils/Utf16.h"

#include <cstdint>

std::u16string utf8ToUtf16(std::string_view TEXT) {
    std::u16string out;
    out.reserve(TEXT.size());
    std::size_t i = 0, n = TEXT.size();
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(TEXT[k]); };
    while (i < n) {
        unsigned char c = byte(i);
        std::uint32_t cp;
        std::size_t len;
        if (c < 0x80) {
            cp = c, len = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // 0xC0 and 0xC1 could only start overlong forms of values below 0x80, so they fall to
            // the last branch and the range check below needs no two-byte case.
            cp = c & 0x1F, len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F, len = 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07, len = 4;
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // Tested before the loop so that a sequence cut off by the end of the text is not read
        // past n.
        bool ok = i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            unsigned char cc = byte(i + k);
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (!ok) {
            out.push_back(u'\uFFFD');
            // Only one byte is skipped, so a valid character right after a broken lead byte is
            // still decoded.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600: its upper bits 0x3D give 0xD83D, its lower ten bits 0x200
            // give 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view TEXT) {
    std::string out;
    out.reserve(TEXT.size());
    for (std::size_t i = 0; i < TEXT.size(); ++i) {
        std::uint32_t cp = TEXT[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < TEXT.size() && TEXT[i + 1] >= 0xDC00 &&
            TEXT[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (TEXT[i + 1] - 0xDC00);
            // The low surrogate is used up here; otherwise the next pass would turn it into
            // U+FFFD.
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}
