#pragma once
// JSON helpers over nlohmann: strict parsing, compact writing in insertion
// order, and type- and range-checked reading of object members. Unknown
// members are never looked at, so they are skipped.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace palomir::trainer {

// Member order is kept on reading and writing.
using Json = nlohmann::ordered_json;

// A JSON text or value that cannot be decoded. what() names the place.
class JsonError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Arrays and objects nested deeper than this are refused before any tree is
// built: copying, comparing and writing a tree all recurse, so a reply of a
// hundred thousand brackets would end the program. The backend refuses
// request bodies past 64 levels; its replies wrap those in a few more.
inline constexpr int kMaxJsonDepth = 128;

// Parses well-formed JSON only (no comments, no trailing commas), nested at
// most kMaxJsonDepth levels.
Json parseJson(std::string_view text);
// Compact text, no whitespace between tokens; invalid UTF-8 is replaced.
std::string dumpJson(const Json& value);

// Short description of a value for error texts ("a string", "4.5", ...).
std::string describeJson(const Json& value);

namespace json {

// Checked conversions of a single value; `where` names it in the error text.
std::int32_t toInt32(const Json& v, std::string_view where);
std::int64_t toInt64(const Json& v, std::string_view where);
std::string toString(const Json& v, std::string_view where);
bool toBool(const Json& v, std::string_view where);
std::vector<std::string> toStringList(const Json& v, std::string_view where);
const Json& expectObject(const Json& v, std::string_view where);
const Json& expectArray(const Json& v, std::string_view where);

}  // namespace json

// Reads the members of one JSON object. The constructor fails when the value
// is not an object; require() fails naming every missing member at once.
class JsonObjectReader {
public:
    JsonObjectReader(const Json& value, std::string where);
    // The reader keeps a reference: it must not outlive the value.
    JsonObjectReader(Json&&, std::string) = delete;

    void require(std::initializer_list<std::string_view> members) const;
    bool has(std::string_view member) const;
    // The member, or nullptr when it is absent.
    const Json* find(std::string_view member) const;
    const Json& at(std::string_view member) const;
    std::string path(std::string_view member) const;

    std::int32_t int32(std::string_view member) const;
    std::int32_t int32Or(std::string_view member, std::int32_t fallback) const;
    std::string string(std::string_view member) const;
    std::string stringOr(std::string_view member, std::string fallback) const;
    // Absent member and JSON null both give nothing.
    std::optional<std::string> nullableString(std::string_view member) const;
    bool boolOr(std::string_view member, bool fallback) const;
    std::vector<std::string> stringListOr(std::string_view member, std::vector<std::string> fallback) const;

    const Json& value() const { return value_; }
    const std::string& where() const { return where_; }

private:
    const Json& value_;
    std::string where_;
};

}  // namespace palomir::trainer
