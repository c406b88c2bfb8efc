#pragma once
// Tolerant reads of race layout values: the level editor writes numbers, numeric texts and 0/1 or true/false
// flags interchangeably.
#include <nlohmann/json.hpp>

#include <string>

// A number, a numeric text or a boolean as a number; FALLBACK when absent or anything else.
double layoutNumber(const nlohmann::json& OBJECT, const char* KEY, double FALLBACK = 0);
// true for true, a non-zero number or a text other than "", "0" and "false".
bool layoutFlag(const nlohmann::json& OBJECT, const char* KEY);
// A text as it stands, a number in its shortest form; "" when absent.
std::string layoutText(const nlohmann::json& OBJECT, const char* KEY);
