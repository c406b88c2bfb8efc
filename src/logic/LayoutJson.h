#pragma once
// Tolerant reads of race layout values: the level editor writes numbers, numeric texts and 0/1 or true/false
// flags interchangeably.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// A number, a numeric text or a boolean as a number; FALLBACK when absent or anything else.
double layoutNumber(const nlohmann::json& OBJECT, const char* KEY, double FALLBACK = 0);
// true for true, a non-zero number or a text other than "", "0" and "false".
bool layoutFlag(const nlohmann::json& OBJECT, const char* KEY);
// A text as it stands, a number in its shortest form; "" when absent.
std::string layoutText(const nlohmann::json& OBJECT, const char* KEY);

// Bounds on a layout text that are checked before anything parses or copies it: the parser's copies and
// dumps recurse, and a layout's cells are expanded into pieces and pictures.
struct LayoutLimits {
    static constexpr std::size_t MAX_BYTES = 4u << 20;
    static constexpr int MAX_DEPTH = 64;
    static constexpr long long MAX_SIDE = 1024;
    static constexpr long long MAX_CELLS = 65536;
};
// Why a layout text is refused before parsing ("" when it may be parsed): its size or its nesting depth.
std::string layoutTextRefusal(std::string_view TEXT);
// A layout file's text, or nullopt with REFUSAL saying why: a file that is not a regular one, or larger than
// MAX_BYTES, is refused by its size before a byte of it is read.
std::optional<std::string> readLayoutFile(const std::filesystem::path& FILE, std::string* REFUSAL = nullptr);
// Why a parsed layout is refused before any cell is read ("" when it may be used): its width and height.
std::string layoutSizeRefusal(const nlohmann::json& LAYOUT);
// Parses a layout within those bounds; discarded (with REFUSAL saying why) when refused or not JSON.
template <typename Json = nlohmann::json>
Json parseLayout(std::string_view TEXT, std::string* REFUSAL = nullptr) {
    std::string why = layoutTextRefusal(TEXT);
    Json out =
        why.empty() ? Json::parse(TEXT.begin(), TEXT.end(), nullptr, false) : Json(Json::value_t::discarded);
    if (why.empty() && out.is_discarded()) why = "it is not JSON";
    if (why.empty()) why = layoutSizeRefusal(out);
    if (!why.empty()) out = Json(Json::value_t::discarded);
    if (REFUSAL) *REFUSAL = why;
    return out;
}
