#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// One value of a row or of a bound parameter, typed as the engine stores it.
class SQLValue {
public:
    using Blob = std::vector<std::uint8_t>;

    SQLValue() = default;
    SQLValue(std::nullptr_t) {}
    SQLValue(int VALUE) : _value(static_cast<std::int64_t>(VALUE)) {}
    SQLValue(long VALUE) : _value(static_cast<std::int64_t>(VALUE)) {}
    SQLValue(long long VALUE) : _value(static_cast<std::int64_t>(VALUE)) {}
    SQLValue(double VALUE) : _value(VALUE) {}
    SQLValue(const char* VALUE) : _value(std::string(VALUE)) {}
    SQLValue(std::string VALUE) : _value(std::move(VALUE)) {}
    SQLValue(Blob VALUE) : _value(std::move(VALUE)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(_value); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(_value); }
    bool isReal() const { return std::holds_alternative<double>(_value); }
    bool isText() const { return std::holds_alternative<std::string>(_value); }
    bool isBlob() const { return std::holds_alternative<Blob>(_value); }

    // Lenient readers for row fields: null reads as 0 or "", numbers in text are parsed.
    std::int64_t asInt() const;
    double asNumber() const;
    std::string asText() const;
    const Blob& asBlob() const;

    const std::variant<std::monostate, std::int64_t, double, std::string, Blob>& raw() const {
        return _value;
    }

    bool operator==(const SQLValue& OTHER) const = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string, Blob> _value;
};

// A row keyed by column name.
using SQLRow = std::map<std::string, SQLValue>;
// Parameters bound by position (element i to the i-th placeholder) or by name (key k to ":k").
using SQLPositional = std::vector<SQLValue>;
using SQLNamed = std::map<std::string, SQLValue>;
using SQLParameters = std::variant<std::monostate, SQLPositional, SQLNamed>;

// What one statement gave: its rows (none for a statement that yields none) and what it changed.
struct SQLResult {
    std::vector<SQLRow> data;
    std::int64_t rowsAffected = 0;
    std::int64_t lastInsertRowID = 0;
};

struct SQLColumnSchema {
    std::string name;
    std::string dataType;
};

struct SQLTableSchema {
    std::string name;
    std::vector<SQLColumnSchema> columns;
};

struct SQLSchemaResult {
    std::vector<SQLTableSchema> tables;
};

// An engine failure: what was being done, the engine's message and code.
struct SQLError {
    std::string operation;
    std::string message;
    int code = 0;

    std::string toString() const;
};

} // namespace platform
