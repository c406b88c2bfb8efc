#pragma once
// Text functions and the CSV reader. Texts are UTF-8; every delimiter these functions look at is ASCII, so
// working on bytes gives what working on characters would. Character counts are UTF-16 units.
#include <optional>
#include <string>
#include <vector>

class UtilsString {
public:
    UtilsString() = delete;

    // Rows of cell texts. Quotes flip quoting wherever they stand; inside quotes a doubled quote is one quote
    // and commas, line ends and tabs are kept; outside, tabs and carriage returns are dropped. A last row
    // shorter than the first (the usual trailing line feed) is dropped.
    static std::vector<std::vector<std::string>> CSVtoArray(const std::string& CSV);
    // Without leading and trailing space, tab, line feed, carriage return, form feed and vertical tab.
    static std::string trimWhitespaces(const std::string& TEXT);
    // Every "\n\r", "\r\n" and lone "\r" becomes "\n".
    static std::string fixNewLines(const std::string& TEXT);

    // Runs of double and single quotes removed from both ends.
    static std::string trimQuotes(const std::string& TEXT);
    static bool isValidEmail(const std::string& STRING);
    // Trimmed of white space, then "<" and ">" written as "&lt;" and "&gt;".
    static std::string sanitzeString(const std::string& STRING);
    // The first letter of every space-separated word upper case, the others untouched.
    static std::string capitalizeFirstLetters(const std::string& STR);
    // None for none, the empty text or "null" in any case.
    static std::optional<std::string> getString(const std::optional<std::string>& VAL);
    // False for none; a negative bound is no bound. Length in UTF-16 units.
    static bool isValidLength(const std::optional<std::string>& STRING, int MIN = 0, int MAX = -1);
    // True when the text is "true" in any case.
    static bool toBoolean(const std::optional<std::string>& OBJECT);
    template <typename T> static std::optional<std::string> toString(const T& OBJECT);
};

#include "utils/TextForm.h"

template <typename T> std::optional<std::string> UtilsString::toString(const T& OBJECT) {
    if constexpr (std::is_same_v<T, std::nullptr_t>) {
        return std::nullopt;
    } else if constexpr (requires { OBJECT.has_value(); }) {
        if (!OBJECT.has_value()) return std::nullopt;
        return toText(*OBJECT);
    } else if constexpr (std::is_pointer_v<T>) {
        if (!OBJECT) return std::nullopt;
        return toText(OBJECT);
    } else {
        return toText(OBJECT);
    }
}
