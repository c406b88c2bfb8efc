/*
 * Splits CSV text into rows of cells and offers small helpers that trim, rewrite or test a text.
 * Each works from its arguments alone and returns a new value, so no order of calls matters. Case
 * changes and white space tests go through local ASCII helpers, which keeps the locale out of
 * them. The bytes of multi-byte UTF-8 characters match none of those tests and pass through
 * unchanged.
 */
#include "utils/UtilsString.h"

#include "utils/Utf16.h"

#include <regex>

namespace {

bool isWhite(char C) {
    return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f' || C == '\v';
}

char asciiUpper(char C) {
    return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C;
}
char asciiLower(char C) {
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

std::string lower(std::string TEXT) {
    for (char& c : TEXT)
        c = asciiLower(c);
    return TEXT;
}

} // namespace

std::vector<std::vector<std::string>> UtilsString::CSVtoArray(const std::string& CSV) {
    // One row exists from the start, so rows.back() is valid at once; an empty CSV gives one row
    // with one empty cell.
    std::vector<std::vector<std::string>> rows(1);
    std::string cell;
    bool quoting = false;
    for (std::size_t i = 0; i < CSV.size(); ++i) {
        const char c = CSV[i];
        const bool nextIsQuote = i + 1 < CSV.size() && CSV[i + 1] == '"';
        // The four tests are not exclusive: after a doubled quote is appended, the quote still flips quoting,
        // and the second quote of the pair flips it back.
        if (quoting && c == '"' && nextIsQuote) cell += '"';
        if (quoting && c != '"') {
            cell += c;
        } else if (!quoting && c != '"') {
            if (c == ',') {
                rows.back().push_back(std::move(cell));
                // A moved-from string has no guaranteed content, so it is emptied before the next
                // cell.
                cell.clear();
            } else if (c == '\n') {
                rows.back().push_back(std::move(cell));
                cell.clear();
                rows.emplace_back();
            } else if (c != '\t' && c != '\r') {
                cell += c;
            }
        }
        if (c == '"') quoting = !quoting;
    }
    // No comma or line feed ends the last cell, so it is pushed here. After a closing line feed
    // this makes a row of one empty cell, which is dropped when the first row is wider; in a
    // one-column table it stays.
    rows.back().push_back(std::move(cell));
    if (rows.back().size() < rows.front().size()) rows.pop_back();
    return rows;
}

std::string UtilsString::trimWhitespaces(const std::string& TEXT) {
    std::size_t begin = 0, end = TEXT.size();
    while (begin < end && isWhite(TEXT[begin]))
        ++begin;
    while (end > begin && isWhite(TEXT[end - 1]))
        --end;
    return TEXT.substr(begin, end - begin);
}

std::string UtilsString::fixNewLines(const std::string& TEXT) {
    std::string out;
    out.reserve(TEXT.size());
    for (std::size_t i = 0; i < TEXT.size(); ++i) {
        const char c = TEXT[i];
        const char n = i + 1 < TEXT.size() ? TEXT[i + 1] : '\0';
        // Either pair is consumed as one line end, so "\r\n\r\n" gives two line feeds and not
        // four.
        if ((c == '\n' && n == '\r') || (c == '\r' && n == '\n')) {
            out += '\n';
            ++i;
        } else if (c == '\r') {
            out += '\n';
        } else {
            out += c;
        }
    }
    return out;
}

std::string UtilsString::trimQuotes(const std::string& TEXT) {
    std::size_t begin = 0, end = TEXT.size();
    // The kinds need not match nor the quotes pair up; a text of quotes alone becomes empty.
    auto quote = [](char C) { return C == '"' || C == '\''; };
    while (begin < end && quote(TEXT[begin]))
        ++begin;
    while (end > begin && quote(TEXT[end - 1]))
        --end;
    return TEXT.substr(begin, end - begin);
}

bool UtilsString::isValidEmail(const std::string& STRING) {
    // Built on the first call and kept, as compiling a pattern is costly. The last part takes two
    // to four letters, so an address ending in ".museum" does not pass.
    static const std::regex email("^[a-z0-9._%+-]+@(?:[a-z0-9-]+\\.)+[a-z]{2,4}$",
                                  std::regex::ECMAScript | std::regex::icase);
    return std::regex_match(STRING, email);
}

std::string UtilsString::sanitzeString(const std::string& STRING) {
    std::string out;
    for (char c : trimWhitespaces(STRING)) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

std::string UtilsString::capitalizeFirstLetters(const std::string& STR) {
    std::string out = STR;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (i == 0 || out[i - 1] == ' ') out[i] = asciiUpper(out[i]);
    return out;
}

std::optional<std::string> UtilsString::getString(const std::optional<std::string>& VAL) {
    if (!VAL || VAL->empty() || lower(*VAL) == "null") return std::nullopt;
    return VAL;
}

bool UtilsString::isValidLength(const std::optional<std::string>& STRING, int MIN, int MAX) {
    if (!STRING) return false;
    // Signed, so that it compares properly with the int bounds. A character outside the basic
    // plane counts as two.
    const auto length = static_cast<long long>(utf8ToUtf16(*STRING).size());
    if (MIN >= 0 && length < MIN) return false;
    if (MAX >= 0 && length > MAX) return false;
    return true;
}

bool UtilsString::toBoolean(const std::optional<std::string>& OBJECT) {
    // None, "1" and " true" with its space are all false.
    return OBJECT && lower(*OBJECT) == "true";
}
