/*
 * Turns a value into text by testing its type at compile time against an ordered list of cases;
 * the first match is the one compiled. The order matters, since many types fit several cases.
 * Optionals, lists and pointers hand what they contain back to toText, so nested values follow the
 * same rules.
 */
#pragma once
// The text form of a value, as the log and the value types' toString write it: texts as they are, numbers in
// their shortest form, true/false, "null" for null pointers and empty optionals, lists joined with ",",
// objects through their toString(), and anything else through operator<< or as "[object]".
#include "utils/NumberText.h"
#include "utils/Utf16.h"

#include <concepts>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

template <typename T> std::string toText(const T& VALUE);

namespace text_form_detail {
template <typename T>
concept HasToString = requires(const T& v) {
    { v.toString() } -> std::convertible_to<std::string>;
};
template <typename T>
concept Streamable = requires(std::ostream& os, const T& v) {
    os << v;
};
template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T> struct IsVector : std::false_type {};
template <typename T, typename A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <typename T> struct IsSmartPointer : std::false_type {};
template <typename T> struct IsSmartPointer<std::shared_ptr<T>> : std::true_type {};
template <typename T, typename D> struct IsSmartPointer<std::unique_ptr<T, D>> : std::true_type {};
} // namespace text_form_detail

template <typename T> std::string toText(const T& VALUE) {
    using namespace text_form_detail;
    using V = std::decay_t<T>;
    if constexpr (std::is_same_v<V, std::nullptr_t>) {
        return "null";
    } else if constexpr (std::is_same_v<V, bool>) {
        // bool and char count as arithmetic too, so both are taken before the number case, which
        // would write 'A' as a number.
        return VALUE ? "true" : "false";
    } else if constexpr (std::is_same_v<V, char>) {
        return std::string(1, VALUE);
    } else if constexpr (std::is_arithmetic_v<V>) {
        return numberToText(VALUE);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        // Tested on T, not on the decayed V: a string literal is an array and cannot be null,
        // while a const char* can be and must not reach string_view then. Text also precedes the
        // general pointer case, which would write only the first character of "abc".
        if constexpr (std::is_pointer_v<std::remove_cvref_t<T>>)
            if (VALUE == nullptr) return "null";
        return std::string(std::string_view(VALUE));
    } else if constexpr (std::is_convertible_v<const T&, std::u16string_view>) {
        if constexpr (std::is_pointer_v<std::remove_cvref_t<T>>)
            if (VALUE == nullptr) return "null";
        return utf16ToUtf8(std::u16string_view(VALUE));
    } else if constexpr (IsOptional<V>::value) {
        return VALUE ? toText(*VALUE) : std::string("null");
    } else if constexpr (IsVector<V>::value) {
        // An empty list gives empty text, and nested lists lose their bounds: {{1, 2}, {3}} gives
        // "1,2,3".
        std::string out;
        for (std::size_t i = 0; i < VALUE.size(); ++i) {
            if (i) out += ',';
            out += toText(VALUE[i]);
        }
        return out;
    } else if constexpr ((std::is_pointer_v<V> &&
                          !std::is_void_v<std::remove_cv_t<std::remove_pointer_t<V>>> &&
                          !std::is_function_v<std::remove_pointer_t<V>>) ||
                         IsSmartPointer<V>::value) {
        // Pointers to void or to functions are kept out above, having no value to read.
        if (!VALUE) return "null";
        return toText(*VALUE);
    } else if constexpr (HasToString<V>) {
        return std::string(VALUE.toString());
    } else if constexpr (std::is_enum_v<V>) {
        // An enum is written as its number even when it has its own operator<<.
        return numberToText(static_cast<std::underlying_type_t<V>>(VALUE));
    } else if constexpr (Streamable<V>) {
        std::ostringstream os;
        os << VALUE;
        return os.str();
    } else {
        return "[object]";
    }
}
