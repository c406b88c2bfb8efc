#include "logic/LayoutJson.h"

#include <cstdlib>

double layoutNumber(const nlohmann::json& OBJECT, const char* KEY, double FALLBACK) {
    if (!OBJECT.is_object()) return FALLBACK;
    auto it = OBJECT.find(KEY);
    if (it == OBJECT.end()) return FALLBACK;
    if (it->is_number()) return it->get<double>();
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        char* end = nullptr;
        const double v = std::strtod(s.c_str(), &end);
        if (end != s.c_str()) return v;
    }
    return FALLBACK;
}

bool layoutFlag(const nlohmann::json& OBJECT, const char* KEY) {
    if (!OBJECT.is_object()) return false;
    auto it = OBJECT.find(KEY);
    if (it == OBJECT.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        return !s.empty() && s != "0" && s != "false";
    }
    return false;
}

std::string layoutText(const nlohmann::json& OBJECT, const char* KEY) {
    if (!OBJECT.is_object()) return "";
    auto it = OBJECT.find(KEY);
    if (it == OBJECT.end() || it->is_null()) return "";
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}
